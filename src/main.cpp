#include "app/CommandLine.h"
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
#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    const QString version = QStringLiteral(VELMORA_VERSION);
    // "--help", "--version" and a wrong option are answered without a display.
    if (const auto outcome = velmora::readCommandLine(argumentsOf(argc, argv), version);
        outcome.exitStatus) {
        // Read again with an application object, for the program's name and Qt's Russian
        // texts.
        QCoreApplication core(argc, argv);
        velmora::program::installQtTranslations(core);
        const auto answer = velmora::readCommandLine(QCoreApplication::arguments(), version);
        std::fputs(answer.output.toLocal8Bit().constData(), stdout);
        std::fputs(answer.error.toLocal8Bit().constData(), stderr);
        return answer.exitStatus.value_or(*outcome.exitStatus);
    }

    velmora::program::prepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(version);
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
