#include "app/Program.h"

#include "app/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace velmora::program {

void prepareEnvironment() {
    // Chromium will not start as root with its sandbox on. Ordinary users keep it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "velmora: running as root, so the web view's sandbox is off\n");
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime =
            QDir::tempPath() + QStringLiteral("/velmora-runtime-%1").arg(::getuid());
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void installQtTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        std::fprintf(stderr, "velmora: Qt's Russian texts (qtbase_ru.qm) were not found in %s\n",
                     qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

void prepareApplication(QApplication& app) {
    installQtTranslations(app);
    // Chromium's own pages (errors) in Russian, like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Windows come and go (the chooser hides, panels close); the program ends only through
    // end().
    QApplication::setQuitOnLastWindowClosed(false);
}

Window* start(const std::function<Window*()>& showFirstWindow) {
    return showFirstWindow();
}

void end(int status) {
    // The window that asked for the end may be inside its own close handling, so windows are
    // only hidden here; main() destroys them once the event loop has returned.
    const QList<Window*> windows = registry().windows();
    for (Window* window : windows)
        window->saveBeforeEnd();
    for (Window* window : windows)
        window->hide();
    QCoreApplication::exit(status);
}

} // namespace velmora::program
