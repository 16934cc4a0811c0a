#pragma once

namespace velmora {

class WindowRegistry;

// The journal listens to every browser window: each completed navigation appends the
// location the window reports to RaVod.vtl. Installed once with the history windows.
void recordNavigationsInJournal(WindowRegistry& windows);

} // namespace velmora
