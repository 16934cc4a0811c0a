#pragma once

namespace velmora {

class WindowRegistry;

// Makes the windows of the journal and the favorites reachable by name, and lets the
// journal record the navigations of every browser window.
void registerHistoryWindows(WindowRegistry& windows);

} // namespace velmora
