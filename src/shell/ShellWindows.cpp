#include "shell/ShellWindows.h"

#include "app/WindowRegistry.h"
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
}

} // namespace velmora
