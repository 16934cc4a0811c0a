#pragma once

namespace velmora {

class WindowRegistry;

// Makes the windows of the journal and the favorites reachable by name.
void registerHistoryWindows(WindowRegistry& windows);

} // namespace velmora
