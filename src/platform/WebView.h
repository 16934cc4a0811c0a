#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;

namespace velmora {

// The outcome of a web-view command: a refusal carries a failure number and a description,
// as the browser window writes them to the error log.
struct WebCallResult {
    bool ok = true;
    qint32 number = 0;
    QString description;

    static WebCallResult success() { return {}; }
    static WebCallResult failure(qint32 number, QString description) {
        return {false, number, std::move(description)};
    }
};

// The failure number of a refused command (E_FAIL).
inline constexpr qint32 WebCallFailed = -2147467259;

// Commands of ExecWB.
inline constexpr int OLECMDID_SAVEAS = 4;
inline constexpr int OLECMDID_UNDO = 15;
inline constexpr int OLECMDID_REDO = 16;
inline constexpr int OLECMDID_ZOOM = 19;
inline constexpr int OLECMDEXECOPT_DODEFAULT = 0;

// The embedded web view of a browser window. The members and events keep the names the
// browser window has always used; the real one runs on Qt WebEngine, tests use a fake.
class WebView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Starts loading an address. An address with a scheme is loaded as it is; one without (a
    // bare host name) is completed.
    virtual void Navigate(const QString& address) = 0;
    virtual WebCallResult GoBack() = 0;
    virtual WebCallResult GoForward() = 0;
    virtual WebCallResult GoHome() = 0;
    virtual WebCallResult Refresh() = 0;
    // Reloads the page and everything in it from the network, past the cache.
    virtual WebCallResult RefreshBypassingCache() = 0;
    virtual WebCallResult Stop() = 0;
    virtual WebCallResult ExecWB(int command, int option, const QVariant& argument = {}) = 0;
    // Moves the keyboard focus into the page.
    virtual void SetFocus() = 0;
    // While set, the view makes no network requests.
    virtual void setOffline(bool offline) = 0;
    virtual bool Offline() const = 0;
    // Title and address of the top-level page.
    virtual QString LocationName() const = 0;
    virtual QString LocationURL() const = 0;
    // Opens the find bar over the page.
    virtual void ShowFind() = 0;
    // The page's zoom, one step in (+1) or out (-1), or back to 100 % (0); it multiplies the
    // text size set by ExecWB's zoom.
    virtual void StepZoom(int direction) = 0;
    virtual double ZoomFactor() const = 0;
    // Ends the full screen a page asked for (FullScreenRequested(true)).
    virtual void ExitFullScreen() = 0;
    // The name of the engine, asked each time the page menu opens, that the menu's search for
    // the selected text names ("Найти «…» в Google"); without it, no such item.
    virtual void setSelectionSearchEngine(std::function<QString()> engineName) = 0;

    // Runs a script in the page; done gets its result, or nothing when the page gives none
    // within timeoutMs (no page, a script that never ends, a renderer that died).
    using ScriptDone = std::function<void(std::optional<QVariant> result)>;
    virtual void RunScript(const QString& script, int timeoutMs, ScriptDone done) = 0;
    // Prints the page on the printer, which the view keeps until done(success) has run. A PDF
    // printer with a file name gets a PDF with the page's text, other printers a picture.
    using PrintDone = std::function<void(bool success)>;
    virtual void Print(std::shared_ptr<QPrinter> printer, PrintDone done) = 0;

    // The view's history (the page shown, its back and forward lists) in the engine's own
    // stream form, and put back from it; false when the bytes are not such a history.
    virtual QByteArray SaveHistory() const = 0;
    virtual bool RestoreHistory(const QByteArray& history) = 0;
    // The addresses the saved history holds, each entry's own and the one first asked for.
    virtual QStringList HistoryAddresses() const = 0;

Q_SIGNALS:
    void DownloadBegin();
    void DownloadComplete();
    void ProgressChange(qint32 progress, qint32 progressMax);
    // A navigation has committed: the new address is known and its document has started.
    void NavigateComplete2(const QString& url);
    // A page's script asked for a new window without the user's click; the view has already
    // refused it. `url` is the address the window would have shown (may be empty).
    void NewWindow2(const QString& url);
    // The user asked for a link or a page in a window of its own (a middle click, the page
    // menu, a click on a link that opens a new window).
    void OpenInNewWindow(const QString& url);
    // The page menu's "Открыть ссылку в приватном окне".
    void OpenInPrivateWindow(const QString& url);
    // The page (a video, an element) enters (true) or leaves (false) full screen.
    void FullScreenRequested(bool on);
    // The page's script asked to print it (window.print()).
    void PrintRequested();
    // The page menu's items of the program's page tools.
    void SavePageRequested();
    void ViewSourceRequested();
    // The page menu's content filter window.
    void ContentFilterRequested();
    // The page menu's search for the selected text.
    void SearchRequested(const QString& text);
    // Handlers set *cancel to true to refuse the close.
    void WindowClosing(bool isChildWindow, bool* cancel);
    // Raised before the error page's NavigateComplete2 at the failed address.
    void NavigateError(const QString& url, const QString& frame, int statusCode);
};

using WebViewFactory = std::function<WebView*(QWidget* parent)>;

} // namespace velmora
