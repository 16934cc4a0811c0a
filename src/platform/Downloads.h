#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

class QWidget;

namespace velmora {

// Why a download stopped before its end, in the engine's own terms reduced to what the user
// can act on.
enum class DownloadFailure {
    None,
    NoSpace,      // the disk is full
    AccessDenied, // the folder or the file cannot be written
    NameTooLong,
    TooLarge,
    Blocked,    // refused by a security check
    FileFailed, // another write failure
    ServerGone, // the connection broke off or the server stopped answering
    Network,    // no connection, a timeout
    Server,     // the server refused the file or answered an error
    Cancelled,  // cancelled by the user
    Shutdown,   // the browser ended while it ran
    NotStarted, // a fetch the server did not answer with a file within FetchStartLimit
    Other,
};

// How long DownloadService::fetch waits for its download to start.
inline constexpr std::chrono::milliseconds FetchStartLimit{30'000};

// One download of the web engine, from its start to its end. Its bytes go to path(), which
// is the file the offer's answer named.
class DownloadItem : public QObject {
    Q_OBJECT
public:
    enum class State { Running, Paused, Completed, Cancelled, Failed };

    using QObject::QObject;

    virtual QUrl url() const = 0;
    virtual QString path() const = 0;
    virtual State state() const = 0;
    virtual qint64 receivedBytes() const = 0;
    // -1 while the size is not known.
    virtual qint64 totalBytes() const = 0;
    virtual DownloadFailure failure() const = 0;

    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void cancel() = 0;

Q_SIGNALS:
    void progressed();
    // The state has changed; after Completed, Cancelled or Failed nothing more comes.
    void stateChanged();
};

// A download a page asks for, before anything is written: the handler of
// DownloadService::offered fills in path, or leaves it empty to refuse.
struct DownloadOffer {
    QUrl url;
    // The name the server or the link gives, as the engine reports it (not yet made safe).
    QString suggestedName;
    QString mimeType;
    // The page that asked, as a key (0: none), its address, and the window that shows it.
    quintptr page = 0;
    QUrl pageUrl;
    QWidget* window = nullptr;
    // The user clicked or pressed a key in the page shortly before.
    bool userGesture = false;
    // The page menu's "Save link" or "Save image": the user is to choose where to save.
    bool chooseLocation = false;

    // The answer: the file to write.
    QString path;
};

// The downloads of the web engine: every download a page starts is offered first; an
// accepted one is reported as started.
class DownloadService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Downloads the address again into path (a retry, or a download the program's end
    // interrupted), following the server's redirects; done gets the new item, or nothing and
    // why: the engine refused it, or it has not started within FetchStartLimit.
    using FetchDone = std::function<void(DownloadItem* item, DownloadFailure failure)>;
    virtual void fetch(const QUrl& url, const QString& path, FetchDone done) = 0;

Q_SIGNALS:
    // Handlers answer at once, through offer->path (a direct connection).
    void offered(velmora::DownloadOffer* offer);
    void started(velmora::DownloadItem* item);
    // The page has gone to another document.
    void pageNavigated(quintptr page);
    // The profile its downloads ran on is gone (the last private window has closed): those
    // still running are cancelled, and none of them is to be shown any more.
    void dropped();
};

} // namespace velmora
