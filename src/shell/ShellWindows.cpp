#include "shell/ShellWindows.h"

#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "shell/Form1.h"
#include "shell/UR.h"
#include "shell/frmUsers.h"

namespace velmora {

void registerShellWindows(WindowRegistry& windows) {
    windows.registerWindow(MainWindowName, [] { return std::make_unique<Form1>(); });
    windows.registerWindow(QStringLiteral("frmUsers"), [] { return std::make_unique<frmUsers>(); });
    windows.registerWindow(QStringLiteral("UR"), [] { return std::make_unique<UR>(); });
}

} // namespace velmora
