/*
 * Embeds a Chromium page and turns its engine signals into the events of the WebView interface.
 * Calls such as Navigate act on the page at once, and their outcome arrives later through the
 * loading and address signals. Four flags (loading_, expectingCommit_, committed_ and reloading_)
 * join those signals, so that NavigateComplete2 is reported after a load has ended. Page dialogs,
 * pop-ups and close requests are passed on to the owner. Scripts and print jobs finish
 * asynchronously and answer through callbacks, so what they need is kept alive by shared pointers.
 */
#include "platform/QtWebView.h"

#include "platform/FindBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <atomic>
#include <cstdio>

namespace velmora {

namespace {

// Chromium's code for a load that was stopped, replaced by another or turned into a download.
constexpr int ErrAborted = -3;

const QString BackRefused = QStringLiteral("Не удалось перейти назад: в журнале окна нет "
                                           "предыдущей страницы.");
const QString ForwardRefused = QStringLiteral("Не удалось перейти вперёд: в журнале окна нет "
                                              "следующей страницы.");

// Catches a page's window.close(): Chromium ignores it in a window that a script did not open
// and tells nobody, so the call is routed to the host through the web channel.
const char CloseScript[] = R"JS(
(function () {
    if (window.top !== window) return;
    window.close = function () {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            channel.objects.velmoraHost.closeRequested();
        });
    };
})();
)JS";

// Reads the client library from Qt's built-in resources. Failure is only logged and gives an empty
// string, so the view itself still works.
QString webChannelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Without it a page's window.close() cannot reach the browser window.
        std::fprintf(stderr, "velmora: Qt WebChannel's qwebchannel.js is missing: %s\n",
                     qUtf8Printable(file.errorString()));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Blocks every network request while the view is offline.
class OfflineInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    void setOffline(bool offline) { offline_ = offline; }
    bool offline() const { return offline_; }

    // Blocks by scheme, so local content such as file, data or resource addresses still loads
    // while offline. A request that is not blocked goes on unchanged.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!offline_)
            return;
        const QString scheme = info.requestUrl().scheme();
        if (scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"ws" ||
            scheme == u"wss")
            info.block(true);
    }

private:
    // Atomic, so the flag can be set and read on different threads without a data race.
    std::atomic<bool> offline_ = false;
};

// The object a page reaches through the web channel.
class PageHost final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    // The script calls this slot by name through the channel, so renaming it means changing
    // CloseScript too. It only forwards the call as a signal, which keeps the view's own methods
    // off the object the page can reach.
    void closeRequested() { Q_EMIT closeRequestedByPage(); }

Q_SIGNALS:
    void closeRequestedByPage();
};

// Pop-ups are refused through the owner, JavaScript boxes go through the program's dialogs.
class VelmoraPage final : public QWebEnginePage {
    Q_OBJECT
public:
    // The page is a QObject child of the view, but the view's destructor deletes it explicitly
    // because the order matters there.
    VelmoraPage(QWebEngineProfile* profile, QtWebView* owner, std::shared_ptr<Dialogs> dialogs)
        : QWebEnginePage(profile, owner)
        , owner_(owner)
        , dialogs_(std::move(dialogs)) {}

Q_SIGNALS:
    void newWindowAsked(bool* cancel);

protected:
    QWebEnginePage* createWindow(WebWindowType) override {
        // Lives only for the emission: receivers must be connected directly and must not keep the
        // pointer.
        bool cancel = false;
        Q_EMIT newWindowAsked(&cancel);
        // Velmora opens no window for a page; the page's own window stays.
        return nullptr;
    }

    // The dialog call returns only after the box is closed, so the page's script waits in alert()
    // until then.
    void javaScriptAlert(const QUrl& origin, const QString& text) override {
        dialogs_->message(owner_, text, boxTitle(origin), DialogButtons::Ok,
                          DialogIcon::Information);
    }

    bool javaScriptConfirm(const QUrl& origin, const QString& text) override {
        return dialogs_->message(owner_, text, boxTitle(origin), DialogButtons::OkCancel,
                                 DialogIcon::Question) == DialogAnswer::Ok;
    }

    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& initial,
                          QString* result) override {
        const InputAnswer answer = dialogs_->input(owner_, text, boxTitle(origin), initial);
        // The result is written only on acceptance. Returning false makes prompt() yield null in
        // the page, while an accepted empty text yields an empty string.
        if (answer.accepted && result)
            *result = answer.text;
        return answer.accepted;
    }

private:
    // Puts the host in the title, so the user can tell which site is speaking.
    static QString boxTitle(const QUrl& origin) {
        return QStringLiteral("Сообщение страницы %1").arg(origin.host());
    }

    QtWebView* owner_;
    std::shared_ptr<Dialogs> dialogs_;
};

// The page is given the dialogs_ member, since the parameter has already been moved from. The
// profile is not owned here and must outlive the view.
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
    // The page keeps only a raw pointer; interceptor_ stays the owner.
    page_->setUrlRequestInterceptor(interceptor_.get());

    // The channel belongs to the page and the host to the channel, so both go when the page is
    // deleted.
    auto* channel = new QWebChannel(page_);
    auto* host = new PageHost(channel);
    // The name must match the one CloseScript looks up in channel.objects.
    channel->registerObject(QStringLiteral("velmoraHost"), host);
    // Page scripts run in the main world. The channel and the replaced window.close must be there
    // too, as a replacement in another world would be invisible to the page.
    page_->setWebChannel(channel, QWebEngineScript::MainWorld);
    QWebEngineScript closeScript;
    closeScript.setName(QStringLiteral("velmora-window-close"));
    // Runs before the page's own scripts, so they already find the replaced window.close.
    closeScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    closeScript.setWorldId(QWebEngineScript::MainWorld);
    closeScript.setRunsOnSubFrames(false);
    // The library comes first because CloseScript uses the QWebChannel class that it defines.
    closeScript.setSourceCode(webChannelLibrary() + QString::fromUtf8(CloseScript));
    page_->scripts().insert(closeScript);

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
    // The view and the crash notice have the same stretch and take turns: one is hidden while the
    // other is shown, so the visible one fills the space under the find bar.
    layout->addWidget(view_, 1);
    layout->addWidget(crashNotice_, 1);
    // Focus given to this widget goes on to the engine's view, so typing reaches the page.
    setFocusProxy(view_);

    auto* findAction = new QAction(this);
    findAction->setShortcut(QKeySequence::Find);
    // The shortcut works only while focus is within this view, so several views in one program do
    // not compete for it.
    findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(findAction);
    connect(findAction, &QAction::triggered, this, &QtWebView::ShowFind);

    // A new load is also the way out of the crash notice: it hides the notice and brings the view
    // back.
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        crashNotice_->hide();
        view_->show();
        Q_EMIT DownloadBegin();
    });
    connect(page_, &QWebEnginePage::loadProgress, this,
            [this](int percent) { Q_EMIT ProgressChange(percent, 100); });
    // The closing -1 lies outside the 0 to 100 range of real progress, so a listener can tell the
    // end from a percentage. It follows DownloadComplete and is sent for failed loads as well.
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        Q_EMIT DownloadComplete();
        Q_EMIT ProgressChange(-1, 100);
    });
    connect(page_, &QWebEnginePage::loadingChanged, this, &QtWebView::onLoadingChanged);
    connect(page_, &QWebEnginePage::urlChanged, this, &QtWebView::onUrlChanged);
    // Signal to signal: the bool pointer of createWindow passes straight through to the receivers
    // of NewWindow2.
    connect(page_, &VelmoraPage::newWindowAsked, this, &WebView::NewWindow2);
    // Two routes lead to one handler: the injected script's call, and the engine's own request for
    // closes that Chromium does act on.
    connect(host, &PageHost::closeRequestedByPage, this, &QtWebView::requestPageClose);
    connect(page_, &QWebEnginePage::windowCloseRequested, this, &QtWebView::requestPageClose);
    // The profile may serve several views, so this one hears of their downloads too;
    // onSaveRequested picks out its own.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &QtWebView::onSaveRequested);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                // A normal exit of the render process is no crash and shows no notice.
                if (status != QWebEnginePage::NormalTerminationStatus)
                    onRendererGone();
            });
}

QtWebView::~QtWebView() {
    // The page must go before its profile and the interceptor it points to.
    view_->setPage(nullptr);
    // Deleted here rather than left to the QObject parent, because child objects are destroyed
    // only after the members, and interceptor_ would be gone by then.
    delete page_;
}

// Blank input gives the empty page. Anything else goes through Qt's guessing, which for example
// puts a scheme before a bare host name.
QUrl QtWebView::completeAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    return QUrl::fromUserInput(trimmed);
}

// Clears a pending reload mark, so the coming load counts as a navigation even when it leads to
// the address already shown.
void QtWebView::Navigate(const QString& address) {
    reloading_ = false;
    page_->load(completeAddress(address));
}

// The history is checked first so that the caller gets a failure with a text. Success only means
// that the move was started.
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

// Goes through Navigate, so an empty home page opens as about:blank.
WebCallResult QtWebView::GoHome() {
    Navigate(homePage_.toString());
    return WebCallResult::success();
}

WebCallResult QtWebView::Refresh() {
    // Set before the action, because the load-started handler reads it to decide whether a
    // navigation is expected.
    reloading_ = true;
    page_->triggerAction(QWebEnginePage::Reload);
    return WebCallResult::success();
}

// Only asks the engine to stop; the flags are settled when the load reports its end.
WebCallResult QtWebView::Stop() {
    page_->triggerAction(QWebEnginePage::Stop);
    return WebCallResult::success();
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
        // Level 2 gives 1.0 and level 4 gives 1.45. A level outside 0 to 4 leaves the switch and
        // fails like an unknown command, with the zoom unchanged.
        const int level = argument.toInt();
        if (level < 0 || level > 4)
            break;
        page_->setZoomFactor(Factors[level]);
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

// Affects requests made from now on; what is already loaded stays on view.
void QtWebView::setOffline(bool offline) {
    interceptor_->setOffline(offline);
}

bool QtWebView::Offline() const {
    return interceptor_->offline();
}

// Falls back to the address while the page has no title.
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

// Both callbacks share one holder for done. Whichever runs first takes the function out and leaves
// null, so done runs at most once. An empty optional reports the time limit, and a value carries
// the script's result. The limit only ends the waiting: the script itself is not interrupted.
void QtWebView::RunScript(const QString& script, int timeoutMs, ScriptDone done) {
    // Whichever comes first, the result or the time limit, answers; the other is dropped.
    auto pending = std::make_shared<ScriptDone>(std::move(done));
    auto* limit = new QTimer(this);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [pending, limit] {
        limit->deleteLater();
        // The holder is emptied before the call, so nothing that done triggers can answer a second
        // time.
        if (ScriptDone answer = std::exchange(*pending, nullptr))
            answer(std::nullopt);
    });
    limit->start(timeoutMs);
    // The program's scripts run in a world of their own, out of reach of the page's scripts.
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                         [pending, limit = QPointer<QTimer>(limit)](const QVariant& result) {
                             // The timer may have fired and been deleted already, in which case
                             // the guarded pointer is null.
                             if (limit) {
                                 limit->stop();
                                 limit->deleteLater();
                             }
                             if (ScriptDone answer = std::exchange(*pending, nullptr))
                                 answer(result);
                         });
}

// Returns at once and reports through done later. The finish closure holds the printer as well as
// the callback, because the engine goes on using the printer after this method has returned.
void QtWebView::Print(std::shared_ptr<QPrinter> printer, PrintDone done) {
    auto pending = std::make_shared<PrintDone>(std::move(done));
    const auto finish = [pending, printer](bool success) {
        if (PrintDone answer = std::exchange(*pending, nullptr))
            answer(success);
    };
    // A PDF without a file name takes the ordinary printing path below.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // Chromium's own PDF keeps the text as text.
        const QString file = printer->outputFileName();
        // The handle is shared because the lambda needs it to disconnect itself, yet connect()
        // returns it only after the lambda has been made.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(page_, &QWebEnginePage::pdfPrintingFinished, this,
                              [finish, connection, file](const QString& path, bool success) {
                                  // The signal belongs to the page and not to one job, so a PDF
                                  // written to another path is ignored and this connection stays.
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
            // Disconnects after one report; otherwise a later print job would run this lambda
            // again.
            disconnect(*connection);
            finish(success);
        });
    view_->print(printer.get());
}

// Suggests a name, asks for the path and starts the save. Success means only that the save was
// started or the user cancelled; a failure to write is reported later by onSaveRequested.
WebCallResult QtWebView::saveAs() {
    const QUrl url = page_->url();
    if (url.isEmpty() || url.scheme() == u"about")
        return WebCallResult::failure(WebCallFailed,
                                      QStringLiteral("Нет страницы для сохранения."));
    QString name = page_->title().isEmpty() ? url.fileName() : page_->title();
    // Replaces characters that Windows does not allow in file names, along with control
    // characters: "A/B: C?" becomes "A_B_ C_".
    name.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])")),
                 QStringLiteral("_"));
    // A name of nothing but spaces gives way to the host, or to a fixed word for an address
    // without a host, such as a local file.
    if (name.trimmed().isEmpty())
        name = url.host().isEmpty() ? QStringLiteral("страница") : url.host();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QString path = dialogs_->saveFileName(
        this, QStringLiteral("Сохранить страницу"),
        QDir(folder).filePath(name + QStringLiteral(".html")),
        QStringLiteral("Веб-страница полностью (*.html *.htm);;Веб-архив, один файл (*.mhtml "
                       "*.mht)"));
    // An empty path means the user cancelled, which is no error.
    if (path.isEmpty())
        return WebCallResult::success();
    // The suffix of the chosen path decides the format, not the filter picked in the dialog.
    // "page.mht" is saved as one archive file and "page" becomes "page.html"; any other suffix is
    // kept and gets the complete HTML format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        path += QStringLiteral(".html");
    const auto format = suffix == u"mhtml" || suffix == u"mht"
                            ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                            : QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    page_->save(path, format);
    return WebCallResult::success();
}

// Watches only the saves of this view's own page; other downloads of the profile are left
// untouched here.
void QtWebView::onSaveRequested(QWebEngineDownloadRequest* download) {
    if (download->page() != page_ || !download->isSavePageDownload())
        return;
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] {
        if (!download->isFinished())
            return;
        const QString path =
            QDir(download->downloadDirectory()).filePath(download->downloadFileName());
        // Chromium reports a save into a folder it cannot make as completed, so the file
        // itself is the proof.
        const bool written = download->state() == QWebEngineDownloadRequest::DownloadCompleted &&
                             QFileInfo(path).isFile();
        // A successful save stays silent; only a failure opens a box.
        if (written)
            return;
        // A save reported as completed but without a file has no interrupt reason, so it gets a
        // wording of its own.
        const QString reason = download->interruptReason() != QWebEngineDownloadRequest::NoReason
                                   ? download->interruptReasonString()
                                   : QStringLiteral("файл не записан");
        dialogs_->message(this,
                          QStringLiteral("Не удалось сохранить страницу в файл %1: %2")
                              .arg(QDir::toNativeSeparators(path), reason),
                          QStringLiteral("Velmora"), DialogButtons::Ok, DialogIcon::Warning);
    });
}

// Decides what each end of a load means. After Navigate, the start sets loading_ and
// expectingCommit_, an address change sets committed_, and success reports NavigateComplete2.
// After Refresh on an unchanged address, neither expectingCommit_ nor committed_ is set, so the
// load ends without that event.
void QtWebView::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        loading_ = true;
        // A reload stays on its address and is no new navigation.
        expectingCommit_ = !reloading_;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Either flag is enough: a load of the address already shown may change no address, while
        // a reload that is redirected changes it unexpectedly.
        finishLoad(expectingCommit_ || committed_);
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // ERR_ABORTED: stopped by the user, replaced by another load, or turned into a
        // download; none of them is a navigation error.
        if (info.errorCode() == ErrAborted) {
            // A stopped load counts as a navigation only if the address had already changed;
            // otherwise the old page still stands.
            finishLoad(committed_);
            return;
        }
        {
            bool cancel = false;
            // A page answered with status 404 passes 404 on. Failures of other kinds, such as an
            // unknown host, pass 0, because their codes are not HTTP statuses.
            const bool http = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
            Q_EMIT NavigateError(info.url().toString(), QString(), http ? info.errorCode() : 0,
                                 &cancel);
        }
        // The error page (Chromium's or the server's own) now stands at the failed address.
        finishLoad(true);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        finishLoad(committed_);
        return;
    }
}

// Clears the flags before it emits, so a receiver that starts another navigation from the event
// finds them fresh and they are not wiped afterwards. The reload mark is dropped too, so a link
// followed next counts as a navigation.
void QtWebView::finishLoad(bool completed) {
    loading_ = false;
    expectingCommit_ = false;
    committed_ = false;
    reloading_ = false;
    if (completed)
        Q_EMIT NavigateComplete2(LocationURL());
}

void QtWebView::onUrlChanged(const QUrl&) {
    // A commit during a load is reported when the load ends, once it is known whether it
    // failed; a navigation within the document is reported at once.
    if (loading_)
        committed_ = true;
    else
        Q_EMIT NavigateComplete2(LocationURL());
}

// No end of the load is awaited after a crash, so its flags are cleared here and no
// NavigateComplete2 is sent. The notice stays until the next load starts.
void QtWebView::onRendererGone() {
    view_->hide();
    crashNotice_->show();
    loading_ = false;
    expectingCommit_ = false;
    committed_ = false;
}

// Only announces the page's wish; nothing is closed here. The cancel flag is a local variable, so
// receivers must use it during the emission.
void QtWebView::requestPageClose() {
    bool cancel = false;
    Q_EMIT WindowClosing(false, &cancel);
}

// Creates the profile on first use and returns the same one afterwards, so its views share cookies
// and cache. Giving it a name makes Qt keep its data on disk. The application object must exist
// before the first call.
QWebEngineProfile* persistentWebProfile() {
    // The guarded pointer becomes null once the application object has deleted the profile, so a
    // later call makes a new one instead of returning a dangling pointer.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // Owned by the application object, so it outlives every page.
        profile = new QWebEngineProfile(QStringLiteral("velmora"), QApplication::instance());
        // Asks sites for Russian first; the lower weight of 0.5 makes English the fallback.
        profile->setHttpAcceptLanguage(QStringLiteral("ru-RU,ru;q=0.9,en;q=0.5"));
    }
    return profile;
}

} // namespace velmora

#include "QtWebView.moc"
