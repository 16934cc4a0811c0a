#pragma once

namespace velmora {

class WindowRegistry;

// Makes the windows of the browser shell reachable by name.
void registerShellWindows(WindowRegistry& windows);

} // namespace velmora
