#include "shell/ShellWindows.h"

#include "app/WindowRegistry.h"
#include "history/frmLib.h"
#include "nettools/ftp/FrmFTP.h"
#include "nettools/ping/frmPing.h"
#include "nettools/webmail/frmemail.h"
#include "nettools/whois/frmWhoIs.h"
#include "pagetools/AddToolbar.h"
#include "shell/Form1.h"
#include "shell/TransparencyList.h"
#include "shell/UR.h"
#include "shell/frmAbout.h"
#include "shell/frmUsers.h"

namespace velmora {

void registerShellWindows(WindowRegistry& windows) {
    windows.registerMainWindow<Form1>();
    windows.registerWindow<frmUsers>();
    windows.registerWindow<UR>();
    windows.registerWindow<frmAbout>();
    // The add-ons panel opens the windows of the journal, the network tools and the About
    // window, and its transparency action reaches windows of every folder: only the shell,
    // above the folders, sees them.
    windows.setCreationListener(
        QStringLiteral("shell-hooks-of-addons"), [&windows](Window* window) {
            if (auto* panel = qobject_cast<pagetools::AddToolbar*>(window)) {
                using enum pagetools::AddToolbar::OtherWindow;
                panel->setOpener(WhoIs, [&windows] { windows.show<frmWhoIs>(); });
                panel->setOpener(Ping, [&windows] { windows.show<frmPing>(); });
                panel->setOpener(Journal, [&windows] { windows.show<frmLib>(); });
                panel->setOpener(Ftp, [&windows] { windows.show<FrmFTP>(); });
                panel->setOpener(Webmail, [&windows] { windows.show<frmemail>(); });
                panel->setOpener(About, [&windows] { windows.show<frmAbout>(); });
                panel->setTransparencyTargets(programTransparencyTargets);
            }
        });
}

} // namespace velmora
