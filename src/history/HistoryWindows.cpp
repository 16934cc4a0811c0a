#include "history/HistoryWindows.h"

#include "app/WindowRegistry.h"
#include "history/frmFavor.h"
#include "history/frmLib.h"

namespace velmora {

namespace {

template <class T> void add(WindowRegistry& windows) {
    windows.registerWindow(WindowRegistry::nameOf<T>(), [] { return std::make_unique<T>(); });
}

} // namespace

void registerHistoryWindows(WindowRegistry& windows) {
    add<frmFavor>(windows);
    add<frmLib>(windows);
}

} // namespace velmora
