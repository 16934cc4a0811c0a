#include "pagetools/PagetoolsWindows.h"

#include "app/WindowRegistry.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/StartToolbar.h"

namespace velmora {

void registerPagetoolsWindows(WindowRegistry& windows) {
    using namespace pagetools;
    windows.registerWindow(QStringLiteral("AddToolbar"),
                           [] { return std::make_unique<AddToolbar>(); });
    windows.registerWindow(QStringLiteral("StartToolbar"),
                           [] { return std::make_unique<StartToolbar>(); });
}

} // namespace velmora
