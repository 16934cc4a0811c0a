#pragma once

namespace velmora {

class WindowRegistry;

// Makes the windows of the browser shell reachable by name; the browser window is the main
// window.
void registerShellWindows(WindowRegistry& windows);

} // namespace velmora
