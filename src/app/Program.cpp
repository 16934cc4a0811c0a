#include "app/Program.h"

#include "app/Services.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velmora::program {

void usePrivateRuntimeFolder() {
    // The hand-over socket and Chromium's files go into the runtime folder, which must be this
    // user's alone. Without one, a folder in the temporary folder named after the user: made
    // here, 0700, or taken only when it already is this user's and private.
    const QString given = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!given.isEmpty() && QDir::isAbsolutePath(given) && SingleInstance::isPrivateFolder(given))
        return;
    const QString fallback =
        QDir::tempPath() + QStringLiteral("/velmora-runtime-%1").arg(::geteuid());
    // mkdir does not follow a symbolic link in the way, and fails on any name that exists.
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    if (SingleInstance::isPrivateFolder(fallback)) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(fallback));
        return;
    }
    // No private folder at all: the program runs without the hand-over (main() says so, as
    // SingleInstance::listen fails on an empty path), and Qt picks its own runtime folder.
    qunsetenv("XDG_RUNTIME_DIR");
}

void prepareEnvironment() {
    // Chromium will not start as root with its sandbox on. Ordinary users keep it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "velmora: running as root, so the web view's sandbox is off\n");
    }
    usePrivateRuntimeFolder();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void installQtTranslations(QCoreApplication& app) {
    // Qt's own texts, and the web view's (its page menu).
    for (const QString& module : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QLocale(QLocale::Russian), module, QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            continue;
        }
        delete translator;
        std::fprintf(stderr, "velmora: Qt's Russian texts (%s_ru.qm) were not found in %s\n",
                     qPrintable(module),
                     qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    }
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
    for (const auto& stop : std::exchange(services().ending, {}))
        stop();
    // The window that asked for the end may be inside its own close handling, so windows are
    // only hidden here; main() destroys them once the event loop has returned.
    const QList<Window*> windows = registry().windows();
    for (Window* window : windows)
        window->saveBeforeEnd();
    if (services().settings)
        services().settings->flush();
    for (Window* window : windows)
        window->hide();
    QCoreApplication::exit(status);
}

} // namespace velmora::program
