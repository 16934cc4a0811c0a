#pragma once

#include "platform/WebView.h"

#include <QStringList>
#include <optional>

namespace velmora::test {

// A web view that records what it is asked and raises its events on demand.
class FakeWebView final : public WebView {
    Q_OBJECT
public:
    using WebView::WebView;

    // Every call, in order: "Navigate:<address>", "GoBack", "ExecWB:15", ...
    QStringList calls;
    QStringList navigated;
    bool canGoBack = false;
    bool canGoForward = false;
    bool offline = false;
    bool findShown = false;
    QString title;
    QString url;

    void Navigate(const QString& address) override;
    WebCallResult GoBack() override;
    WebCallResult GoForward() override;
    WebCallResult GoHome() override;
    WebCallResult Refresh() override;
    WebCallResult Stop() override;
    WebCallResult RefreshBypassingCache() override;
    // Records "Zoom:<direction>".
    void StepZoom(int direction) override;
    double ZoomFactor() const override { return zoom; }
    double zoom = 1.0;
    // Records "ExitFullScreen" and leaves the page's full screen as the real view does.
    void ExitFullScreen() override;
    void setSelectionSearchEngine(std::function<QString()> engineName) override {
        selectionSearchEngine = std::move(engineName);
    }
    std::function<QString()> selectionSearchEngine;
    WebCallResult ExecWB(int command, int option, const QVariant& argument = {}) override;
    void SetFocus() override;
    void setOffline(bool value) override;
    bool Offline() const override { return offline; }
    QString LocationName() const override { return title; }
    QString LocationURL() const override { return url; }
    void ShowFind() override;
    // Scripts are answered by scriptAnswer (nothing: the time limit passed), at once.
    void RunScript(const QString& script, int timeoutMs, ScriptDone done) override;
    std::function<std::optional<QVariant>(const QString& script)> scriptAnswer;
    // Printing records "Print" and answers printSucceeds.
    void Print(std::shared_ptr<QPrinter> printer, PrintDone done) override;
    bool printSucceeds = true;
    std::shared_ptr<QPrinter> lastPrinter;
    // The history as the bytes given or asked for: "history of <url>" unless set.
    QByteArray SaveHistory() const override;
    bool RestoreHistory(const QByteArray& bytes) override;
    QStringList HistoryAddresses() const override { return historyAddresses; }
    QByteArray history;
    QStringList historyAddresses;

    // Raising events as the real view would.
    void completeNavigation(const QString& address);
    void raiseNewWindow(const QString& address = {});
    bool raiseWindowClosing();
    void raiseNavigateError(const QString& address, int statusCode = 0);
};

} // namespace velmora::test
