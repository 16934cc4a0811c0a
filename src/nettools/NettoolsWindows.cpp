/*
 * Hands the four network tool windows to the window registry by type; the registry passed in is
 * all that it touches.
 */
#include "nettools/NettoolsWindows.h"

#include "app/WindowRegistry.h"
#include "nettools/ftp/FrmFTP.h"
#include "nettools/ping/frmPing.h"
#include "nettools/webmail/frmemail.h"
#include "nettools/whois/frmWhoIs.h"

namespace velmora {

void registerNettoolsWindows(WindowRegistry& registry) {
    registry.registerWindow<frmPing>();
    registry.registerWindow<frmemail>();
    registry.registerWindow<frmWhoIs>();
    registry.registerWindow<FrmFTP>();
}

} // namespace velmora
