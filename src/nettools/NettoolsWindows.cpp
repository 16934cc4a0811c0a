#include "nettools/NettoolsWindows.h"

#include "app/WindowRegistry.h"
#include "nettools/ping/frmPing.h"

namespace velmora {

void registerNettoolsWindows(WindowRegistry& registry) {
    registry.registerWindow<frmPing>();
}

} // namespace velmora
