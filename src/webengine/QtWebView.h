#pragma once

#include "platform/Dialogs.h"
#include "platform/WebView.h"

#include <QPointer>
#include <QUrl>
#include <memory>

class QLabel;
class QLineEdit;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineLoadingInfo;

namespace velmora {

class FindBar;
class OfflineInterceptor;
class VelmoraPage;

// The web view on Qt WebEngine (Chromium).
class QtWebView final : public WebView {
    Q_OBJECT
public:
    QtWebView(QWidget* parent, std::shared_ptr<Dialogs> dialogs, QWebEngineProfile* profile,
              QUrl homePage);
    ~QtWebView() override;

    void Navigate(const QString& address) override;
    WebCallResult GoBack() override;
    WebCallResult GoForward() override;
    WebCallResult GoHome() override;
    WebCallResult Refresh() override;
    WebCallResult Stop() override;
    WebCallResult RefreshBypassingCache() override;
    void StepZoom(int direction) override;
    double ZoomFactor() const override;
    void ExitFullScreen() override;
    void setSelectionSearchEngine(std::function<QString()> engineName) override;
    WebCallResult ExecWB(int command, int option, const QVariant& argument = {}) override;
    void SetFocus() override;
    void setOffline(bool offline) override;
    bool Offline() const override;
    QString LocationName() const override;
    QString LocationURL() const override;
    void ShowFind() override;
    void RunScript(const QString& script, int timeoutMs, ScriptDone done) override;
    void Print(std::shared_ptr<QPrinter> printer, PrintDone done) override;
    QByteArray SaveHistory() const override;
    bool RestoreHistory(const QByteArray& history) override;
    QStringList HistoryAddresses() const override;

    QWebEngineView* engineView() const { return view_; }

    // The address a user typed: one with a scheme as it is, one without completed as a
    // browser does (a bare host name gets http://).
    static QUrl completeAddress(const QString& address);

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onUrlChanged(const QUrl& url);
    void onLoadProgress(int percent);
    void finishLoad(bool completed);
    void onRendererGone();
    void requestPageClose();
    WebCallResult saveAs();
    void onSaveRequested(QWebEngineDownloadRequest* download);

    void applyZoom();
    void showDeveloperTools();
    void addToDictionary(const QString& word);

    std::shared_ptr<Dialogs> dialogs_;
    // The page's zoom is the text size (ExecWB) times the user's zoom (StepZoom).
    double textSizeFactor_ = 1.0;
    double userZoom_ = 1.0;
    class QtPageMenu* pageMenu_ = nullptr;
    QPointer<QWebEngineView> devTools_;
    QUrl homePage_;
    QWebEngineView* view_ = nullptr;
    VelmoraPage* page_ = nullptr;
    // Where the save the user asked for last is to be written, until its request comes.
    QString savePath_;
    std::unique_ptr<OfflineInterceptor> interceptor_;
    FindBar* findBar_ = nullptr;
    QLabel* crashNotice_ = nullptr;
    // The state of the top-level load: running, a new navigation expected (not a reload),
    // its commit seen.
    bool loading_ = false;
    bool expectingCommit_ = false;
    bool committed_ = false;
    // NavigateComplete2 of the running load has been raised.
    bool reported_ = false;
    // The document of the commit is being asked whether it is Chromium's error page.
    bool probing_ = false;
    // Counts the loads, so that an answer about an earlier one is known as such.
    quint64 loadSerial_ = 0;
    bool reloading_ = false;
    // The close question of a page's window.close() is shown.
    bool askingToClose_ = false;
};

// The program's persistent web profile under the user's data folder: cookies and local storage
// on disk, the HTTP cache in memory.
QWebEngineProfile* persistentWebProfile();

// A new off-the-record profile for private windows: nothing of it reaches the disk. The caller
// deletes it after its last page.
QWebEngineProfile* makePrivateWebProfile();

} // namespace velmora
