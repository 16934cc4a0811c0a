#pragma once

namespace velmora {

class WindowRegistry;

// Makes the search panel and the eight engine dialogs reachable by name.
void registerSearchWindows(WindowRegistry& windows);

} // namespace velmora
