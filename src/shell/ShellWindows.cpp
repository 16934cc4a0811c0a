#include "shell/ShellWindows.h"

#include "app/WindowRegistry.h"
#include "pagetools/AddToolbar.h"
#include "shell/Form1.h"
#include "shell/UR.h"
#include "shell/frmAbout.h"
#include "shell/frmUsers.h"

namespace velmora {

void registerShellWindows(WindowRegistry& windows) {
    windows.registerMainWindow<Form1>();
    windows.registerWindow<frmUsers>();
    windows.registerWindow<UR>();
    windows.registerWindow<frmAbout>();
    // The add-ons panel's "О программе" opens the About window, which lives here.
    windows.setCreationListener(QStringLiteral("about-from-addons"), [&windows](Window* window) {
        if (auto* panel = qobject_cast<pagetools::AddToolbar*>(window))
            panel->setShowAbout([&windows] { windows.show<frmAbout>(); });
    });
}

} // namespace velmora
