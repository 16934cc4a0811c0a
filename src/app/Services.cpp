/*
 * Keeps the program's one set of services, chooses the folder for its data files and loads the web
 * engine on first use. The folder chosen by locateAppFolder is meant for installRealServices,
 * which fills the shared Services object. The view factories installed there call startWebEngine,
 * which takes the dialogs, the settings and the filter state from the same object and puts the
 * engine and its download services back into it. So installRealServices has to run before
 * startWebEngine does.
 */
#include "app/Services.h"

#include "app/Config.h"
#include "app/Spelling.h"
#include "app/TextFile.h"
#include "platform/CurlFtp.h"
#include "platform/LinuxIcmp.h"
#include "platform/ProcessLauncher.h"
#include "platform/QtDialogs.h"
#include "platform/SharedGlContext.h"
#include "platform/WebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace velmora {

QString Services::appFile(const QString& name) const {
    return QDir(appFolder).filePath(name);
}

// Built at the first call and shared by all callers, so a change made through one reference is
// seen through every other.
Services& services() {
    static Services instance;
    return instance;
}

namespace {

// Where an installed program keeps its own files: share/velmora beside its bin folder.
QString sharedFolder(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("../share/velmora"));
}

// An installed program's folder (/usr/bin) is no place for a user's files, even when this
// user could write it.
bool isInstalled(const QString& programFolder) {
    return QFileInfo(sharedFolder(programFolder)).isDir();
}

} // namespace

// cleanPath resolves the ".." by text: /usr/bin gives /usr/share/velmora.
QString installedDataFolder(const QString& programFolder) {
    return isInstalled(programFolder) ? QDir::cleanPath(sharedFolder(programFolder))
                                      : programFolder;
}

QString installedDataFolder() {
    return installedDataFolder(QCoreApplication::applicationDirPath());
}

// Works in three steps: a writable portable folder is taken at once; otherwise the user's files
// are looked for beside the program; then the data folder is made and the files found are copied
// into it. A copy that fails adds a notice but does not change the folder chosen.
AppFolderChoice chooseAppFolder(const QString& programFolder, const QString& dataFolder) {
    if (QFileInfo(programFolder).isWritable() && !isInstalled(programFolder))
        return {programFolder, {}};
    QStringList found;
    for (const QString& name : UserFileNames) {
        const QString path = textfile::findIgnoringCase(programFolder, name);
        if (QFileInfo(path).isFile())
            found.append(path);
    }
    AppFolderChoice choice{dataFolder, {}};
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(dataFolder)) {
        // Without a data folder the user's files are at least read where they are.
        if (!found.isEmpty())
            choice.folder = programFolder;
        choice.notices.append(
            QStringLiteral("velmora: cannot create the data folder %1; the program's files are "
                           "kept in %2, which cannot be written")
                .arg(QDir::toNativeSeparators(dataFolder),
                     QDir::toNativeSeparators(choice.folder)));
        return choice;
    }
    // With nothing to carry over, the data folder is used without any notice.
    if (found.isEmpty())
        return choice;
    QStringList copied;
    QStringList kept;
    for (const QString& source : found) {
        const QString name = QFileInfo(source).fileName();
        // The data folder's own file wins. After a start that copied a file, the next one finds
        // the original again and lists it here as kept, so later changes are not overwritten.
        if (QFileInfo::exists(textfile::findIgnoringCase(dataFolder, name))) {
            kept.append(name);
            continue;
        }
        const QString target = QDir(dataFolder).filePath(name);
        QFile file(source);
        if (!file.copy(target)) {
            choice.notices.append(QStringLiteral("velmora: cannot copy %1 to %2: %3")
                                      .arg(QDir::toNativeSeparators(source),
                                           QDir::toNativeSeparators(target), file.errorString()));
            continue;
        }
        // The copy keeps the permissions of a read-only original; it must take new lines.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOwner);
        copied.append(name);
    }
    QString notice =
        QStringLiteral("velmora: %1 cannot be written, so the program's files are "
                       "kept in %2")
            .arg(QDir::toNativeSeparators(programFolder), QDir::toNativeSeparators(dataFolder));
    if (!copied.isEmpty())
        notice += QStringLiteral("; copied there: ") + copied.join(QStringLiteral(", "));
    if (!kept.isEmpty())
        notice += QStringLiteral("; already there and kept: ") + kept.join(QStringLiteral(", "));
    // Goes in front of the copy failures gathered in the loop, so the general statement is read
    // first.
    choice.notices.prepend(notice);
    return choice;
}

// Needs the application object, since applicationDirPath depends on it, and the application's
// names set, since AppDataLocation is built from them.
QString locateAppFolder() {
    const AppFolderChoice choice =
        chooseAppFolder(QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    for (const QString& notice : choice.notices)
        std::fprintf(stderr, "%s\n", qUtf8Printable(notice));
    return choice.folder;
}

void installRealServices(const QString& appFolder) {
    Services& s = services();
    s.dialogs = std::make_shared<QtDialogs>();
    // services().webEngine is null until startWebEngine has returned true, so it is looked up at
    // each call and not captured here. std::_Exit ends the process at once, without running
    // destructors or exit handlers.
    s.webViews = [](QWidget* parent) -> WebView* {
        // Loaded once the first window is drawn; a view asked for sooner loads it now. A
        // browser window cannot be without its view: the user has been told why.
        if (!startWebEngine())
            std::_Exit(EXIT_FAILURE);
        return services().webEngine->createView(parent);
    };
    s.privateWebViews = [](QWidget* parent) -> WebView* {
        if (!startWebEngine())
            std::_Exit(EXIT_FAILURE);
        return services().webEngine->createPrivateView(parent);
    };
    s.settings = std::make_shared<SettingsStore>();
    s.appFolder = appFolder;
    s.icmp = std::make_shared<LinuxIcmpService>();
    s.launcher = std::make_shared<ProcessLauncher>();
    s.ftp = std::make_shared<CurlFtpService>();
}

// Safe to call repeatedly: a loaded engine gives true at once, and a failed load is remembered, so
// it is neither tried nor reported again in this run.
bool startWebEngine() {
    Services& s = services();
    if (s.webEngine)
        return true;
    static bool failed = false;
    if (failed)
        return false;
    // Qt WebEngine's contexts share this one; Qt would have made it with the application.
    if (!makeSharedGlContext())
        std::fprintf(stderr, "velmora: OpenGL gave no context to share with the web view\n");
    WebEngineLoad load =
        loadWebEngineModule(webEngineModuleFolders(QCoreApplication::applicationDirPath()),
                            {s.dialogs, config::HomePageAddress, s.contentFilterState,
                             spelling::dictionariesFolder(installedDataFolder()),
                             spelling::chosenLanguages(*s.settings)});
    if (!load.engine) {
        // Set before the message box, so that a call arriving while the box is open returns false
        // instead of loading again and opening a second one.
        failed = true;
        const QString text = load.error + QStringLiteral("\nБез него программа не может показывать "
                                                         "страницы; установите Velmora заново.");
        std::fprintf(stderr, "velmora: %s\n", qUtf8Printable(load.error));
        s.dialogs->message(nullptr, text, config::MessageTitle, DialogButtons::Ok,
                           DialogIcon::Critical);
        return false;
    }
    // The engine and both download services are in place before the callbacks below run, so these
    // can use them, and a callback that calls startWebEngine gets true.
    s.webEngine = std::move(load.engine);
    s.downloads = s.webEngine->downloads();
    s.privateDownloads = s.webEngine->privateDownloads();
    // The list is emptied before the first callback runs, so each runs once and one that adds to
    // webEngineStarted does not disturb this loop. Anything added from then on is not run here.
    for (const auto& started : std::exchange(s.webEngineStarted, {}))
        started();
    s.webEngine->warmUp();
    return true;
}

} // namespace velmora
