#include "webengine/QtWebView.h"

#include "app/Config.h"
#include "platform/CustomDictionary.h"
#include "platform/PageQuestions.h"
#include "webengine/DownloadFailure.h"
#include "webengine/FindBar.h"
#include "webengine/OfflineInterceptor.h"
#include "webengine/PageCloseHook.h"
#include "webengine/QtNotifications.h"
#include "webengine/QtPageMenu.h"
#include "webengine/QtPageQuestions.h"
#include "webengine/VelmoraPage.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// Chromium's code for a load that was stopped, replaced by another or turned into a download.
constexpr int ErrAborted = -3;

const QString AcceptLanguage = QStringLiteral("ru-RU,ru;q=0.9,en;q=0.5");

const QString BackRefused = QStringLiteral("Не удалось перейти назад: в журнале окна нет "
                                           "предыдущей страницы.");
const QString ForwardRefused = QStringLiteral("Не удалось перейти вперёд: в журнале окна нет "
                                              "следующей страницы.");

} // namespace

QtWebView::QtWebView(QWidget* parent, std::shared_ptr<Dialogs> dialogs, QWebEngineProfile* profile,
                     QUrl homePage)
    : WebView(parent)
    , dialogs_(std::move(dialogs))
    , homePage_(std::move(homePage))
    , view_(new QWebEngineView(this))
    , page_(new VelmoraPage(profile, this, dialogs_))
    , interceptor_(std::make_unique<OfflineInterceptor>()) {
    view_->setObjectName(QStringLiteral("WebEngineView"));
    view_->setPage(page_);
    page_->setUrlRequestInterceptor(interceptor_.get());
    // A video's or a page's full screen, which the window takes on (FullScreenRequested).
    page_->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);

    auto* closeHook = new PageCloseHook(page_);
    new QtPageQuestions(page_, this, dialogs_);
    pageMenu_ = new QtPageMenu(view_);
    connect(pageMenu_, &QtPageMenu::openInNewWindow, this,
            [this](const QUrl& url) { Q_EMIT OpenInNewWindow(url.toString()); });
    connect(pageMenu_, &QtPageMenu::openInPrivateWindow, this,
            [this](const QUrl& url) { Q_EMIT OpenInPrivateWindow(url.toString()); });
    connect(pageMenu_, &QtPageMenu::addToDictionary, this, &QtWebView::addToDictionary);
    connect(pageMenu_, &QtPageMenu::savePage, this, &WebView::SavePageRequested);
    connect(pageMenu_, &QtPageMenu::viewSource, this, &WebView::ViewSourceRequested);
    connect(pageMenu_, &QtPageMenu::contentFilter, this, &WebView::ContentFilterRequested);
    connect(pageMenu_, &QtPageMenu::searchSelection, this, &WebView::SearchRequested);
    connect(pageMenu_, &QtPageMenu::inspect, this, &QtWebView::showDeveloperTools);

    findBar_ = new FindBar(page_, this);
    crashNotice_ = new QLabel(this);
    crashNotice_->setObjectName(QStringLiteral("CrashNotice"));
    crashNotice_->setAlignment(Qt::AlignCenter);
    crashNotice_->setWordWrap(true);
    crashNotice_->setText(QStringLiteral("Процесс, показывавший эту страницу, аварийно "
                                         "завершился.\nОткройте адрес снова или перейдите на "
                                         "другую страницу."));
    crashNotice_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(findBar_);
    layout->addWidget(view_, 1);
    layout->addWidget(crashNotice_, 1);
    setFocusProxy(view_);

    auto* findAction = new QAction(this);
    findAction->setShortcut(QKeySequence::Find);
    findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(findAction);
    connect(findAction, &QAction::triggered, this, &QtWebView::ShowFind);

    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        crashNotice_->hide();
        view_->show();
        Q_EMIT DownloadBegin();
    });
    connect(page_, &QWebEnginePage::loadProgress, this, &QtWebView::onLoadProgress);
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        Q_EMIT DownloadComplete();
        Q_EMIT ProgressChange(-1, 100);
    });
    connect(page_, &QWebEnginePage::loadingChanged, this, &QtWebView::onLoadingChanged);
    connect(page_, &QWebEnginePage::urlChanged, this, &QtWebView::onUrlChanged);
    connect(page_, &VelmoraPage::newWindowAsked, this,
            [this](const QUrl& url) { Q_EMIT NewWindow2(url.toString()); });
    connect(page_, &VelmoraPage::newWindowWanted, this,
            [this](const QUrl& url) { Q_EMIT OpenInNewWindow(url.toString()); });
    connect(page_, &QWebEnginePage::printRequested, this, &WebView::PrintRequested);
    connect(page_, &QWebEnginePage::fullScreenRequested, this,
            [this](QWebEngineFullScreenRequest request) {
                request.accept();
                Q_EMIT FullScreenRequested(request.toggleOn());
            });
    connect(closeHook, &PageCloseHook::closeRequested, this, &QtWebView::requestPageClose);
    connect(profile, &QWebEngineProfile::downloadRequested, this, &QtWebView::onSaveRequested);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    onRendererGone();
            });
}

QtWebView::~QtWebView() {
    // The page must go before its profile and the interceptor it points to.
    if (devTools_) {
        page_->setDevToolsPage(nullptr);
        delete devTools_;
    }
    view_->setPage(nullptr);
    delete page_;
}

QUrl QtWebView::completeAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    // An address with a scheme is the user's exact address, even one that would not resolve
    // ("http://.wikipedia.org/..."); only one without a scheme is completed. "localhost:80"
    // has no scheme, though it reads like one.
    static const QRegularExpression withScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    static const QStringList schemesWithoutSlashes = {
        QStringLiteral("about"),      QStringLiteral("data"),        QStringLiteral("mailto"),
        QStringLiteral("javascript"), QStringLiteral("view-source"), QStringLiteral("blob")};
    const QUrl exact(trimmed, QUrl::TolerantMode);
    if (withScheme.match(trimmed).hasMatch() ||
        schemesWithoutSlashes.contains(exact.scheme(), Qt::CaseInsensitive))
        return exact;
    return QUrl::fromUserInput(trimmed);
}

void QtWebView::Navigate(const QString& address) {
    reloading_ = false;
    const QUrl url = completeAddress(address);
    if (!url.isValid()) {
        // An address with a scheme that no server can have (a host of ".wikipedia.org"):
        // the view cannot go there, as with a host that does not resolve.
        Q_EMIT NavigateError(address, QString(), 0);
        return;
    }
    page_->load(url);
}

WebCallResult QtWebView::GoBack() {
    if (!page_->history()->canGoBack())
        return WebCallResult::failure(WebCallFailed, BackRefused);
    reloading_ = false;
    page_->history()->back();
    return WebCallResult::success();
}

WebCallResult QtWebView::GoForward() {
    if (!page_->history()->canGoForward())
        return WebCallResult::failure(WebCallFailed, ForwardRefused);
    reloading_ = false;
    page_->history()->forward();
    return WebCallResult::success();
}

WebCallResult QtWebView::GoHome() {
    Navigate(homePage_.toString());
    return WebCallResult::success();
}

WebCallResult QtWebView::Refresh() {
    reloading_ = true;
    page_->triggerAction(QWebEnginePage::Reload);
    return WebCallResult::success();
}

WebCallResult QtWebView::Stop() {
    page_->triggerAction(QWebEnginePage::Stop);
    return WebCallResult::success();
}

WebCallResult QtWebView::RefreshBypassingCache() {
    reloading_ = true;
    page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    return WebCallResult::success();
}

void QtWebView::StepZoom(int direction) {
    userZoom_ = nextZoomStep(userZoom_, direction);
    applyZoom();
}

double QtWebView::ZoomFactor() const {
    return page_->zoomFactor();
}

void QtWebView::applyZoom() {
    page_->setZoomFactor(std::clamp(textSizeFactor_ * userZoom_, 0.25, 5.0));
}

void QtWebView::ExitFullScreen() {
    page_->triggerAction(QWebEnginePage::ExitFullScreen);
}

void QtWebView::setSelectionSearchEngine(std::function<QString()> engineName) {
    pageMenu_->setSearchEngine(std::move(engineName));
}

void QtWebView::showDeveloperTools() {
    if (!devTools_) {
        // A window of its own, which goes with this view.
        devTools_ = new QWebEngineView(this);
        devTools_->setObjectName(QStringLiteral("DeveloperTools"));
        devTools_->setWindowFlag(Qt::Window);
        devTools_->setAttribute(Qt::WA_DeleteOnClose, false);
        devTools_->resize(900, 600);
        page_->setDevToolsPage(devTools_->page());
    }
    devTools_->setWindowTitle(QStringLiteral("Инструменты разработчика — %1").arg(LocationName()));
    page_->triggerAction(QWebEnginePage::InspectElement);
    devTools_->show();
    devTools_->raise();
    devTools_->activateWindow();
}

WebCallResult QtWebView::ExecWB(int command, int, const QVariant& argument) {
    switch (command) {
    case OLECMDID_UNDO:
        page_->triggerAction(QWebEnginePage::Undo);
        return WebCallResult::success();
    case OLECMDID_REDO:
        page_->triggerAction(QWebEnginePage::Redo);
        return WebCallResult::success();
    case OLECMDID_SAVEAS:
        return saveAs();
    case OLECMDID_ZOOM: {
        // Text sizes from very small (0) to very large (4), the middle one at 100 %.
        static constexpr double Factors[] = {0.7, 0.85, 1.0, 1.2, 1.45};
        const int level = argument.toInt();
        if (level < 0 || level > 4)
            break;
        textSizeFactor_ = Factors[level];
        applyZoom();
        return WebCallResult::success();
    }
    default:
        break;
    }
    return WebCallResult::failure(WebCallFailed, QStringLiteral("Команда не поддерживается."));
}

void QtWebView::SetFocus() {
    view_->setFocus(Qt::OtherFocusReason);
}

void QtWebView::setOffline(bool offline) {
    interceptor_->setOffline(offline);
}

bool QtWebView::Offline() const {
    return interceptor_->offline();
}

QString QtWebView::LocationName() const {
    const QString title = page_->title();
    return title.isEmpty() ? LocationURL() : title;
}

QString QtWebView::LocationURL() const {
    return page_->url().toString();
}

void QtWebView::ShowFind() {
    findBar_->open();
}

void QtWebView::RunScript(const QString& script, int timeoutMs, ScriptDone done) {
    // Whichever comes first, the result or the time limit, answers; the other is dropped.
    auto pending = std::make_shared<ScriptDone>(std::move(done));
    auto* limit = new QTimer(this);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [pending, limit] {
        limit->deleteLater();
        if (ScriptDone answer = std::exchange(*pending, nullptr))
            answer(std::nullopt);
    });
    limit->start(timeoutMs);
    // The program's scripts run in a world of their own, out of reach of the page's scripts.
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                         [pending, limit = QPointer<QTimer>(limit)](const QVariant& result) {
                             if (limit) {
                                 limit->stop();
                                 limit->deleteLater();
                             }
                             if (ScriptDone answer = std::exchange(*pending, nullptr))
                                 answer(result);
                         });
}

void QtWebView::Print(std::shared_ptr<QPrinter> printer, PrintDone done) {
    auto pending = std::make_shared<PrintDone>(std::move(done));
    const auto finish = [pending, printer](bool success) {
        if (PrintDone answer = std::exchange(*pending, nullptr))
            answer(success);
    };
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // Chromium's own PDF keeps the text as text.
        const QString file = printer->outputFileName();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(page_, &QWebEnginePage::pdfPrintingFinished, this,
                              [finish, connection, file](const QString& path, bool success) {
                                  if (path != file)
                                      return;
                                  disconnect(*connection);
                                  finish(success);
                              });
        page_->printToPdf(file, printer->pageLayout(), printer->pageRanges());
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        connect(view_, &QWebEngineView::printFinished, this, [finish, connection](bool success) {
            disconnect(*connection);
            finish(success);
        });
    view_->print(printer.get());
}

QByteArray QtWebView::SaveHistory() const {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << *page_->history();
    return bytes;
}

bool QtWebView::RestoreHistory(const QByteArray& history) {
    QDataStream stream(history);
    stream >> *page_->history();
    if (stream.status() != QDataStream::Ok || page_->history()->count() == 0)
        return false;
    reloading_ = false;
    return true;
}

QStringList QtWebView::HistoryAddresses() const {
    QStringList addresses;
    for (const QWebEngineHistoryItem& item : page_->history()->items())
        addresses << item.url().toString() << item.originalUrl().toString();
    return addresses;
}

void QtWebView::addToDictionary(const QString& word) {
    // Chromium's own list of the user's words, beside the persistent profile's files: every
    // profile's checker reads it when it starts.
    QString error;
    if (!addCustomDictionaryWord(persistentWebProfile()->persistentStoragePath(), word, &error))
        dialogs_->message(this,
                          QStringLiteral("Слово «%1» не добавлено в словарь: %2").arg(word, error),
                          config::MessageTitle, DialogButtons::Ok, DialogIcon::Warning);
}

WebCallResult QtWebView::saveAs() {
    const QUrl url = page_->url();
    if (url.isEmpty() || url.scheme() == u"about")
        return WebCallResult::failure(WebCallFailed,
                                      QStringLiteral("Нет страницы для сохранения."));
    QString name = page_->title().isEmpty() ? url.fileName() : page_->title();
    name.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])")),
                 QStringLiteral("_"));
    if (name.trimmed().isEmpty())
        name = url.host().isEmpty() ? QStringLiteral("страница") : url.host();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QString path = dialogs_->saveFileName(
        this, QStringLiteral("Сохранить страницу"),
        QDir(folder).filePath(name + QStringLiteral(".html")),
        QStringLiteral("Веб-страница полностью (*.html *.htm);;Веб-архив, один файл (*.mhtml "
                       "*.mht)"));
    if (path.isEmpty())
        return WebCallResult::success();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        path += QStringLiteral(".html");
    const auto format = suffix == u"mhtml" || suffix == u"mht"
                            ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                            : QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    savePath_ = path;
    page_->save(path, format);
    return WebCallResult::success();
}

void QtWebView::onSaveRequested(QWebEngineDownloadRequest* download) {
    // page() only after isSavePageDownload(): Qt crashes on a download without a page.
    if (!download->isSavePageDownload() || download->page() != page_)
        return;
    // The path the user chose: the request's own folder and name are not always filled in when
    // Chromium gives up early.
    const QString path = std::exchange(savePath_, QString());
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, path] {
        if (!download->isFinished())
            return;
        // Chromium reports a save into a folder it cannot make as completed, so the file
        // itself is the proof.
        const bool written = download->state() == QWebEngineDownloadRequest::DownloadCompleted &&
                             QFileInfo(path).isFile();
        if (written)
            return;
        // Never interruptReasonString(): Qt crashes on the reasons its list leaves out.
        const QString why = download->interruptReason() != QWebEngineDownloadRequest::NoReason
                                ? downloadFailureReason(download->interruptReason())
                                : QStringLiteral("файл не записан");
        dialogs_->message(this,
                          QStringLiteral("Не удалось сохранить страницу в файл %1: %2")
                              .arg(QDir::toNativeSeparators(path), why),
                          config::MessageTitle, DialogButtons::Ok, DialogIcon::Warning);
    });
}

void QtWebView::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        loading_ = true;
        ++loadSerial_;
        reported_ = false;
        probing_ = false;
        // A reload stays on its address and is no new navigation.
        expectingCommit_ = !reloading_;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        finishLoad(expectingCommit_ || committed_);
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // ERR_ABORTED: stopped by the user, replaced by another load, or turned into a
        // download; none of them is a navigation error.
        if (info.errorCode() == ErrAborted) {
            finishLoad(committed_);
            return;
        }
        // A page the content filter blocks whole: our page takes its place, and its load
        // reports the navigation.
        if (page_->blockedByContentFilter(info.url())) {
            finishLoad(false);
            return;
        }
        {
            const bool http = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
            Q_EMIT NavigateError(info.url().toString(), QString(), http ? info.errorCode() : 0);
        }
        // The error page (Chromium's or the server's own) now stands at the failed address.
        finishLoad(true);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        finishLoad(committed_);
        return;
    }
}

void QtWebView::finishLoad(bool completed) {
    const bool report = completed && !reported_;
    probing_ = false;
    loading_ = false;
    expectingCommit_ = false;
    committed_ = false;
    reported_ = false;
    reloading_ = false;
    if (report)
        Q_EMIT NavigateComplete2(LocationURL());
}

void QtWebView::onUrlChanged(const QUrl&) {
    // A commit during a load is reported once its document has started (onLoadProgress) or
    // the load has ended; a navigation within the document is reported at once.
    if (loading_)
        committed_ = true;
    else
        Q_EMIT NavigateComplete2(LocationURL());
}

void QtWebView::onLoadProgress(int percent) {
    // The first progress after the commit whose document has been read whole ("interactive"):
    // the navigation is complete while its pictures go on loading. The document is asked in a
    // world of our own, which page scripts cannot see; while it is still arriving ("loading"),
    // the next progress asks again. A server's error answer (HTTP 404) looks like any page and
    // its status comes only with the load's end, which follows at once when the page has
    // nothing more to load: a document already "complete" is left to that end, as Chromium's
    // error page is, and both are reported after their NavigateError.
    if (loading_ && committed_ && !reported_ && !probing_ && percent > 0) {
        probing_ = true;
        const quint64 load = loadSerial_;
        const QPointer<QtWebView> self(this);
        page_->runJavaScript(
            QStringLiteral("[document.URL, document.readyState]"),
            QWebEngineScript::ApplicationWorld, [self, load](const QVariant& answer) {
                if (!self || self->loadSerial_ != load || !self->loading_ || self->reported_)
                    return;
                self->probing_ = false;
                const QVariantList document = answer.toList();
                if (document.size() != 2)
                    return;
                const QString url = document.at(0).toString();
                if (url.isEmpty() || url.startsWith(QStringLiteral("chrome-error:")) ||
                    document.at(1).toString() != QStringLiteral("interactive"))
                    return;
                self->reported_ = true;
                Q_EMIT self->NavigateComplete2(self->LocationURL());
            });
    }
    // The page loads until the load ends: 100 comes with the end (loadFinished).
    Q_EMIT ProgressChange(std::min(percent, 99), 100);
}

void QtWebView::onRendererGone() {
    view_->hide();
    crashNotice_->show();
    loading_ = false;
    expectingCommit_ = false;
    committed_ = false;
    reported_ = false;
    probing_ = false;
}

void QtWebView::requestPageClose() {
    // A page that asks again while its question is shown gets no second question.
    if (askingToClose_)
        return;
    askingToClose_ = true;
    bool cancel = false;
    Q_EMIT WindowClosing(false, &cancel);
    askingToClose_ = false;
}

QWebEngineProfile* persistentWebProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // Owned by the application object, so it outlives every page.
        profile = new QWebEngineProfile(QStringLiteral("velmora"), QApplication::instance());
        profile->setHttpAcceptLanguage(AcceptLanguage);
        // Chromium's disk cache keeps whole addresses, query values included (a sign-in's
        // Password=...): the cache stays in memory; cookies and local storage stay on disk.
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        presentNotificationsOnDesktop(profile);
    }
    return profile;
}

QWebEngineProfile* makePrivateWebProfile() {
    // A profile without a storage name is off the record: cookies, cache and local storage in
    // memory only. Owned by the application object until its owner drops it.
    auto* profile = new QWebEngineProfile(QApplication::instance());
    profile->setHttpAcceptLanguage(AcceptLanguage);
    presentNotificationsOnDesktop(profile);
    return profile;
}

} // namespace velmora
