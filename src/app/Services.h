#pragma once

#include "app/Config.h"
#include "app/SettingsStore.h"
#include "platform/Dialogs.h"
#include "platform/Downloads.h"
#include "platform/FtpSession.h"
#include "platform/IcmpEcho.h"
#include "platform/Launcher.h"
#include "platform/WebEngine.h"
#include "platform/WebView.h"

#include <QDate>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

namespace contentfilter {
class ContentFilterService;
class FilterState;
} // namespace contentfilter

// The outside services in use: the real ones in the program, fakes in tests.
struct Services {
    std::shared_ptr<Dialogs> dialogs;
    WebViewFactory webViews;
    // Views of private windows; empty: webViews serves them too (tests' fakes).
    WebViewFactory privateWebViews;
    // The web engine behind webViews in the program, once its module is loaded.
    std::shared_ptr<WebEngine> webEngine;
    std::shared_ptr<SettingsStore> settings;
    // The folder of the program's data files (journal, favorites, error log, fdb.txt).
    QString appFolder;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // The resolver and the ICMP echo service (ping and route trace).
    std::shared_ptr<IcmpService> icmp;
    // How long one echo request waits for its reply; empty: the ping window's own wait.
    std::optional<int> echoTimeoutMs;
    // Starts the messenger programs.
    std::shared_ptr<Launcher> launcher;
    // FTP sessions (the FTP client).
    std::shared_ptr<FtpService> ftp;
    // Where the WHOIS window reaches its servers; tests and benchmarks point it at servers of
    // their own: another port than 43, and addresses for server names that need no resolver.
    struct WhoisRoute {
        quint16 port = config::WhoisPort;
        QHash<QString, QHostAddress> hosts;
    } whois;
    // The web engine's downloads; none until the web engine runs.
    std::shared_ptr<DownloadService> downloads;
    // Those of the private windows' pages, which no list keeps.
    std::shared_ptr<DownloadService> privateDownloads;
    // The content filter of the web engine's pages: its lists, engine and the user's choices.
    std::shared_ptr<contentfilter::ContentFilterService> contentFilter;
    // What the web view reads of it on every request.
    std::shared_ptr<contentfilter::FilterState> contentFilterState;
    // Run once when the web engine module is loaded, for the folders that use its services.
    std::vector<std::function<void()>> webEngineStarted;
    // Run once, first, when the program begins to end: what must stop before the windows
    // save and go (the hand-over to later starts).
    std::vector<std::function<void()>> ending;

    // A path in the application folder.
    QString appFile(const QString& name) const;
};

// The services of the running program.
Services& services();

// Installs the real services: Qt dialogs, the web views of the web engine module, the user's
// settings store and the application folder (locateAppFolder's, found once at start).
void installRealServices(const QString& appFolder);

// Loads the web engine module, once, and warms the engine up. When the module cannot be loaded
// the user is told which file is missing (a box and stderr) and false is returned.
bool startWebEngine();

// The data files the user owns, by the names the program gives them.
inline const QStringList UserFileNames = {QStringLiteral("RaVod.vtl"),
                                          QStringLiteral("Favorites.dlx"),
                                          QStringLiteral("log.vlf"), QStringLiteral("fdb.txt")};

struct AppFolderChoice {
    QString folder;
    // What the program says on stderr about the choice: the copy, and what failed.
    QStringList notices;
};

// The folder of the executable when it is writable and the program is not installed (a
// portable copy), otherwise the per-user data folder, created when missing. When the executable's
// folder holds the user's files but cannot be written, they are copied into the data folder, never
// over a file already there.
AppFolderChoice chooseAppFolder(const QString& programFolder, const QString& dataFolder);

// The choice for the running program, its notices written to stderr. Made once, at start.
QString locateAppFolder();

// The files the program reads at run time and never writes (pictures): share/velmora beside
// the installed program's bin folder, else the executable's own folder (a build or a portable
// copy).
QString installedDataFolder(const QString& programFolder);
QString installedDataFolder();

} // namespace velmora
