#include "app/Program.h"
#include "app/Services.h"
#include "app/StartupProbe.h"
#include "app/WindowRegistry.h"
#include "history/HistoryWindows.h"
#include "nettools/NettoolsWindows.h"
#include "pagetools/PagetoolsWindows.h"
#include "search/SearchWindows.h"
#include "shell/ShellWindows.h"
#include "shell/frmUsers.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    velmora::program::prepareEnvironment();
    QApplication app(argc, argv);
    velmora::program::prepareApplication(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora.svg")));

    velmora::installRealServices();
    velmora::WindowRegistry& windows = velmora::registry();
    velmora::registerShellWindows(windows);
    velmora::registerSearchWindows(windows);
    velmora::registerPagetoolsWindows(windows);
    velmora::registerNettoolsWindows(windows);
    velmora::registerHistoryWindows(windows);

    // The program starts on the profile chooser.
    auto* chooser = static_cast<velmora::frmUsers*>(velmora::program::start(
        [&windows]() -> velmora::Window* { return windows.show<velmora::frmUsers>(); }));
    velmora::program::installStartupProbe(chooser, [chooser] { chooser->openProfile(1); });
    const int status = QApplication::exec();
    windows.destroyAll();
    return status;
}
