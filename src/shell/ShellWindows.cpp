#include "shell/ShellWindows.h"

#include "app/WindowRegistry.h"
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
    // The add-ons panel's "О программе" opens the About window, which lives here, and its
    // transparency action reaches windows of every folder, which only the shell sees.
    windows.setCreationListener(
        QStringLiteral("shell-hooks-of-addons"), [&windows](Window* window) {
            if (auto* panel = qobject_cast<pagetools::AddToolbar*>(window)) {
                panel->setShowAbout([&windows] { windows.show<frmAbout>(); });
                panel->setTransparencyTargets(programTransparencyTargets);
            }
        });
}

} // namespace velmora
