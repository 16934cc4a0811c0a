/*
 * Carries Qt WebEngine downloads over to the program's own items and offers. Each request of the
 * profile enters at onRequested, which sorts it: a known download taken up again, a fetch this
 * service asked for, a fetch given up on, or a new download to offer to listeners. For a new one,
 * originOf works out the page and whether the user caused it from records that watchPage and the
 * event filter keep per page. Those records are used up as they are matched, so the order of the
 * checks matters. A QtDownloadItem outlives its engine request and may pass to a new one.
 */
#include "webengine/QtDownloads.h"

#include "webengine/DownloadFailure.h"
#include "webengine/QtWebView.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace velmora {

namespace {

// How long a click or a key in a page, and the page menu's save items, stay good for the
// download they start.
constexpr qint64 GestureLifetimeMs = 5000;

// Meaningful only as a difference between two calls; a change of the wall clock does not stretch
// or cut a gesture's lifetime.
qint64 now() {
    return QDeadlineTimer::current().deadline();
}

// The page's address serves as a number to look up by and is not turned back into a pointer. No
// page has the key 0, which leaves it free to mean "no page".
quintptr keyOf(const QWebEnginePage* page) {
    return reinterpret_cast<quintptr>(page);
}

// Takes out the first page whose entry matches, and gives its key; 0 when none does.
template <typename Value, typename Match>
quintptr takeFirst(QHash<quintptr, Value>& entries, Match matches) {
    // QHash has no set order, so when several pages match, which of them is taken is arbitrary.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (matches(it.value())) {
            // Copied before the erase, which invalidates the iterator.
            const quintptr key = it.key();
            entries.erase(it);
            return key;
        }
    return 0;
}

} // namespace

// The address and path are copied because the request can be destroyed before the item. The path
// is read back from the request, so the directory and name must be set on it before the item is
// made, as accept() does.
QtDownloadItem::QtDownloadItem(QWebEngineDownloadRequest* request, QObject* parent)
    : DownloadItem(parent)
    , url_(request->url())
    , path_(QDir(request->downloadDirectory()).filePath(request->downloadFileName())) {
    follow(request);
}

void QtDownloadItem::follow(QWebEngineDownloadRequest* request) {
    using R = QWebEngineDownloadRequest;
    // Cuts the old request off, so that its late signals are not taken for news of the new one.
    if (request_)
        disconnect(request_, nullptr, this, nullptr);
    request_ = request;
    connect(request, &R::receivedBytesChanged, this, &DownloadItem::progressed);
    connect(request, &R::totalBytesChanged, this, &DownloadItem::progressed);
    connect(request, &R::stateChanged, this, &DownloadItem::stateChanged);
    connect(request, &R::isPausedChanged, this, &DownloadItem::stateChanged);
    // By the time destroyed is emitted the QPointer has already been cleared, hence the test for
    // null. Listeners that then ask get Failed from state() and Shutdown from failure().
    connect(request, &QObject::destroyed, this, [this, request] {
        if (request_ == nullptr || request_ == request)
            Q_EMIT stateChanged();
    });
    // Nobody can be connected yet when the constructor calls this; it matters when an existing
    // item moves to a new request and its state may jump from Failed back to Running.
    Q_EMIT stateChanged();
}

QUrl QtDownloadItem::url() const {
    return url_;
}

QString QtDownloadItem::path() const {
    return path_;
}

// A request not yet accepted counts as Running, and an interrupted one as Failed, the same as one
// whose request is gone.
DownloadItem::State QtDownloadItem::state() const {
    if (!request_)
        return State::Failed;
    switch (request_->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        return request_->isPaused() ? State::Paused : State::Running;
    case QWebEngineDownloadRequest::DownloadCompleted:
        return State::Completed;
    case QWebEngineDownloadRequest::DownloadCancelled:
        return State::Cancelled;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        break;
    }
    return State::Failed;
}

qint64 QtDownloadItem::receivedBytes() const {
    return request_ ? request_->receivedBytes() : 0;
}

// -1 is also what Qt reports for a size it does not know, so callers have one unknown value to
// handle.
qint64 QtDownloadItem::totalBytes() const {
    return request_ ? request_->totalBytes() : -1;
}

DownloadFailure QtDownloadItem::failure() const {
    if (!request_)
        return DownloadFailure::Shutdown;
    // Tested before the reason, so a cancelled download reads as Cancelled whatever number it
    // carries.
    if (request_->state() == QWebEngineDownloadRequest::DownloadCancelled)
        return DownloadFailure::Cancelled;
    // Never interruptReasonString(): Qt crashes on the reasons its list leaves out.
    return downloadFailureOf(request_->interruptReason());
}

// Like resume() and cancel(), does nothing once the request is gone. The new state is announced
// through the signals connected in follow().
void QtDownloadItem::pause() {
    if (request_)
        request_->pause();
}

void QtDownloadItem::resume() {
    if (request_)
        request_->resume();
}

void QtDownloadItem::cancel() {
    if (request_)
        request_->cancel();
}

QtDownloadService::QtDownloadService(QWebEngineProfile* profile, QObject* parent)
    : DownloadService(parent)
    , profile_(profile) {
    // The PDF viewer runs as a plugin, so it needs both attributes.
    profile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    profile->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    connect(profile, &QWebEngineProfile::downloadRequested, this, &QtDownloadService::onRequested);
    // Installed on the application because a view's input goes to a child widget inside it, not to
    // the view itself.
    qApp->installEventFilter(this);
    // The hidden page must go before the profile, which the application object destroys.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { fetcher_.reset(); });
}

// Defined here, where QWebEnginePage is a complete type, as the unique_ptr to the hidden page
// requires.
QtDownloadService::~QtDownloadService() = default;

void QtDownloadService::watch(QtWebView* view) {
    watchPage(view->engineView()->page());
}

void QtDownloadService::watchPage(QWebEnginePage* page) {
    // The handlers below capture this number and not the page, so the one for destroyed can clear
    // the records without touching a dying object. They must be cleared, since a later page may
    // get the same address.
    const quintptr key = keyOf(page);
    watched_.insert(key, page);
    const auto askWhere = [this, key] { saveAsked_.insert(key, now()); };
    connect(page->action(QWebEnginePage::DownloadLinkToDisk), &QAction::triggered, this, askWhere);
    connect(page->action(QWebEnginePage::DownloadImageToDisk), &QAction::triggered, this, askWhere);
    connect(page, &QWebEnginePage::urlChanged, this, [this, key] { Q_EMIT pageNavigated(key); });
    // An address the user typed (or the browser window loads for them), and a step back or
    // forward: a download of that very address is the user's own.
    connect(page, &QWebEnginePage::navigationRequested, this,
            [this, key](QWebEngineNavigationRequest& request) {
                if (!request.isMainFrame())
                    return;
                // Each page keeps one address of each kind, the latest. The split decides how
                // originOf judges a download: a typed address counts as the user's act by itself,
                // a followed one needs a recent gesture.
                const auto type = request.navigationType();
                if (type == QWebEngineNavigationRequest::TypedNavigation ||
                    type == QWebEngineNavigationRequest::BackForwardNavigation)
                    typed_.insert(key, request.url());
                else
                    followed_.insert(key, request.url());
            });
    connect(page, &QObject::destroyed, this, [this, key] {
        watched_.remove(key);
        gestures_.remove(key);
        saveAsked_.remove(key);
        typed_.remove(key);
        followed_.remove(key);
    });
}

bool QtDownloadService::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
        return false;
    // Climbs from the widget that got the event to the view around it. An object that is no widget
    // gives null and skips the loop.
    for (auto* widget = qobject_cast<QWidget*>(watched); widget; widget = widget->parentWidget())
        if (auto* view = qobject_cast<QWebEngineView*>(widget)) {
            if (view->page())
                gestures_.insert(keyOf(view->page()), now());
            break;
        }
    // False lets the event go on to its receiver; the filter just takes note of it.
    return false;
}

void QtDownloadService::fetch(const QUrl& url, const QString& path, FetchDone done) {
    // Here done runs before fetch() returns, so a caller must be ready for that.
    if (!profile_) {
        done(nullptr, DownloadFailure::Shutdown);
        return;
    }
    if (!fetcher_)
        fetcher_ = std::make_unique<QWebEnginePage>(profile_.data());
    const QString token =
        QStringLiteral("velmora-fetch-") + QUuid::createUuid().toString(QUuid::Id128);
    // Registered before the download is asked for, so onRequested can find the token. The timer is
    // not stopped when the fetch starts; expire() then finds no entry and returns.
    fetches_.insert(token, {path, std::move(done)});
    QTimer::singleShot(fetchStartLimit_, this, [this, token] { expire(token); });
    fetcher_->download(url, token);
}

void QtDownloadService::expire(const QString& token) {
    const auto found = fetches_.constFind(token);
    if (found == fetches_.constEnd())
        return;
    // Copied out before the erase, and called last, because the callback may call fetch() again
    // and change the table.
    const FetchDone done = found->done;
    fetches_.erase(found);
    expired_.insert(token);
    done(nullptr, DownloadFailure::NotStarted);
}

// Directory and name have to be set before accept(), after which Qt ignores changes to them. A
// path "/tmp/a.pdf" is split into "/tmp" and "a.pdf". The item is filed under the engine's id so
// that onRequested knows the download if it comes again.
QtDownloadItem* QtDownloadService::accept(QWebEngineDownloadRequest* request, const QString& path) {
    const QFileInfo target(path);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    request->accept();
    auto* item = new QtDownloadItem(request, this);
    items_.insert(request->id(), item);
    return item;
}

QtDownloadService::Origin QtDownloadService::originOf(const QUrl& url) {
    // QWebEngineDownloadRequest::page() cannot be asked: Qt 6.4 crashes on a download that it
    // knows no page for. The page is found from what each page did last instead. A gesture and
    // a menu's question count for one download each.
    const qint64 time = now();
    // The limit is inclusive: a gesture 5000 ms old still counts, one of 5001 ms does not.
    const auto recent = [time](qint64 at) { return time - at <= GestureLifetimeMs; };
    const auto sameUrl = [&url](const QUrl& asked) { return asked == url; };
    if (const quintptr key = takeFirst(saveAsked_, recent)) {
        gestures_.remove(key);
        return {key, true, true};
    }
    if (const quintptr key = takeFirst(typed_, sameUrl)) {
        gestures_.remove(key);
        return {key, true, false};
    }
    // A link to the file, followed by the page.
    if (const quintptr key = takeFirst(followed_, sameUrl))
        return {key, recent(gestures_.take(key)), false};
    // A click or a key a moment ago.
    quintptr latest = 0;
    // The newest recent gesture wins. With time at 10000 and gestures at 4000, 6000 and 9000, the
    // first is too old and the page with 9000 is taken.
    qint64 latestAt = 0;
    for (auto it = gestures_.cbegin(); it != gestures_.cend(); ++it)
        if (recent(it.value()) && it.value() > latestAt) {
            latest = it.key();
            latestAt = it.value();
        }
    if (latest != 0) {
        gestures_.remove(latest);
        return {latest, true, false};
    }
    // A script's download: the page of the active window, or the only page.
    for (auto it = watched_.cbegin(); it != watched_.cend(); ++it) {
        // Null for a page already gone or one shown in no view; such a page cannot be matched by
        // window.
        QWebEngineView* view = it.value() ? QWebEngineView::forPage(it.value()) : nullptr;
        if (view && view->window() == QApplication::activeWindow())
            return {it.key(), false, false};
    }
    if (watched_.size() == 1)
        return {watched_.cbegin().key(), false, false};
    return {};
}

void QtDownloadService::onRequested(QWebEngineDownloadRequest* request) {
    // The page saves of the web view are its own.
    if (request->isSavePageDownload() ||
        request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // The saved path is set again, since the new request knows nothing of the place chosen
    // earlier. Listeners keep their item and get no second offer. If the item has been deleted the
    // pointer is null and the request is treated as new.
    if (QtDownloadItem* item = items_.value(request->id())) {
        const QFileInfo target(item->path());
        request->setDownloadDirectory(target.absolutePath());
        request->setDownloadFileName(target.fileName());
        request->accept();
        item->follow(request);
        return;
    }
    const QString token = request->suggestedFileName();
    if (const auto found = fetches_.constFind(token); found != fetches_.constEnd()) {
        // Taken out of the table before done runs, so the start timer finds nothing to expire and
        // the callback is free to fetch again.
        const Fetch fetch = *found;
        fetches_.erase(found);
        fetch.done(accept(request, fetch.path), DownloadFailure::None);
        return;
    }
    // remove() is true just when the token was there, so the late start is cancelled and the token
    // forgotten in one step.
    if (expired_.remove(token)) {
        request->cancel();
        return;
    }
    DownloadOffer offer;
    offer.url = request->url();
    offer.suggestedName = request->suggestedFileName();
    offer.mimeType = request->mimeType();
    const Origin origin = originOf(request->url());
    // Key 0 or a page no longer watched gives null, and the offer then goes out without a page and
    // without the gesture flags.
    if (QWebEnginePage* page = watched_.value(origin.page)) {
        offer.page = origin.page;
        offer.pageUrl = page->url();
        if (QWebEngineView* view = QWebEngineView::forPage(page))
            offer.window = view->window();
        offer.userGesture = origin.userGesture;
        offer.chooseLocation = origin.chooseLocation;
    }
    // The offer lives on this stack and its path is read right after the signal, so listeners must
    // be connected directly and fill it in before they return. A path left empty declines the
    // download.
    Q_EMIT offered(&offer);
    if (offer.path.isEmpty()) {
        request->cancel();
        return;
    }
    Q_EMIT started(accept(request, offer.path));
}

} // namespace velmora
