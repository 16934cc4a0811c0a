#include "nettools/NettoolsWindows.h"

#include "app/WindowRegistry.h"
#include "nettools/ftp/FrmFTP.h"
#include "nettools/ping/frmPing.h"

namespace velmora {

void registerNettoolsWindows(WindowRegistry& registry) {
    registry.registerWindow<frmPing>();
    registry.registerWindow<FrmFTP>();
}

} // namespace velmora
