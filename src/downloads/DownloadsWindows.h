#pragma once

namespace velmora {

class WindowRegistry;

// Makes the downloads window reachable by type and lets it answer the web engine's download
// offers; the first offer loads it.
void registerDownloadsWindows(WindowRegistry& windows);

} // namespace velmora
