/*
 * Logs the commands it gets as strings in calls and answers them from plain fields a test sets
 * beforehand. A command is logged before its outcome is decided, so refused ones show up too.
 * Script and print callbacks run inside the call itself, without waiting for an event loop. The
 * raise methods and completeNavigation() work the other way: they emit the view's signals and
 * leave calls untouched.
 */
#include "support/FakeWebView.h"

namespace velmora::test {

// Leaves url alone; the address becomes current only through completeNavigation().
void FakeWebView::Navigate(const QString& address) {
    calls << QStringLiteral("Navigate:") + address;
    navigated << address;
}

WebCallResult FakeWebView::GoBack() {
    calls << QStringLiteral("GoBack");
    if (!canGoBack)
        return WebCallResult::failure(WebCallFailed, QStringLiteral("нет предыдущей страницы"));
    return WebCallResult::success();
}

WebCallResult FakeWebView::GoForward() {
    calls << QStringLiteral("GoForward");
    if (!canGoForward)
        return WebCallResult::failure(WebCallFailed, QStringLiteral("нет следующей страницы"));
    return WebCallResult::success();
}

WebCallResult FakeWebView::GoHome() {
    calls << QStringLiteral("GoHome");
    return WebCallResult::success();
}

WebCallResult FakeWebView::Refresh() {
    calls << QStringLiteral("Refresh");
    return WebCallResult::success();
}

WebCallResult FakeWebView::Stop() {
    calls << QStringLiteral("Stop");
    return WebCallResult::success();
}

WebCallResult FakeWebView::RefreshBypassingCache() {
    calls << QStringLiteral("RefreshBypassingCache");
    return WebCallResult::success();
}

void FakeWebView::StepZoom(int direction) {
    calls << QStringLiteral("Zoom:%1").arg(direction);
}

void FakeWebView::ExitFullScreen() {
    calls << QStringLiteral("ExitFullScreen");
    Q_EMIT FullScreenRequested(false);
}

// The last part appears only for a valid argument: command 15 with option 2 gives "ExecWB:15:2",
// and with argument 7 "ExecWB:15:2:7".
WebCallResult FakeWebView::ExecWB(int command, int option, const QVariant& argument) {
    QString call = QStringLiteral("ExecWB:%1:%2").arg(command).arg(option);
    if (argument.isValid())
        call += u':' + argument.toString();
    calls << call;
    return WebCallResult::success();
}

void FakeWebView::SetFocus() {
    calls << QStringLiteral("SetFocus");
}

void FakeWebView::setOffline(bool value) {
    calls << QStringLiteral("Offline:%1").arg(value ? u"true" : u"false");
    offline = value;
}

void FakeWebView::ShowFind() {
    calls << QStringLiteral("ShowFind");
    findShown = true;
}

void FakeWebView::RunScript(const QString& script, int, ScriptDone done) {
    calls << QStringLiteral("RunScript");
    done(scriptAnswer ? scriptAnswer(script) : std::nullopt);
}

void FakeWebView::Print(std::shared_ptr<QPrinter> printer, PrintDone done) {
    calls << QStringLiteral("Print");
    lastPrinter = std::move(printer);
    done(printSucceeds);
}

void FakeWebView::completeNavigation(const QString& address) {
    // Set before the signal, so that slots reading LocationURL() already see the new address.
    url = address;
    Q_EMIT NavigateComplete2(address);
}

void FakeWebView::raiseNewWindow(const QString& address) {
    Q_EMIT NewWindow2(address);
}

bool FakeWebView::raiseWindowClosing() {
    // Slots write through a pointer to this local, so they must be connected directly; with none
    // connected the answer is false.
    bool cancel = false;
    Q_EMIT WindowClosing(false, &cancel);
    return cancel;
}

void FakeWebView::raiseNavigateError(const QString& address, int statusCode) {
    Q_EMIT NavigateError(address, QString(), statusCode);
}

QByteArray FakeWebView::SaveHistory() const {
    // Once set, history wins over url, even after later navigations.
    return history.isNull() ? QByteArray("history of ") + url.toUtf8() : history;
}

bool FakeWebView::RestoreHistory(const QByteArray& bytes) {
    calls << QStringLiteral("RestoreHistory:") + QString::fromUtf8(bytes);
    // Refused bytes leave history and url as they were.
    if (!bytes.startsWith("history of "))
        return false;
    history = bytes;
    // Skips the 11 characters of the prefix: "history of about:blank" gives "about:blank".
    url = QString::fromUtf8(bytes.mid(11));
    return true;
}

} // namespace velmora::test
