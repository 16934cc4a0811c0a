/*
 * Saves the state of the open browser windows to a file and reopens them at a later start. Window
 * events, finished page loads and closings lead to changed(), which starts a single-shot timer;
 * the timer calls writeNow(), which reads the windows afresh and writes the file. The constructor
 * takes an earlier file into memory, and offerRestore() decodes it and asks the user. Until
 * offerRestore() has run, keeping_ holds back every write, and after finish() finished_ does so
 * for good.
 */
#include "shell/SessionKeeper.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/TextFile.h"
#include "app/WindowRegistry.h"
#include "shell/Form1.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <cstdio>

namespace velmora {

SessionKeeper::SessionKeeper(QString path, QObject* parent)
    : QObject(parent)
    , path_(std::move(path)) {
    // A file that exists but cannot be opened becomes an empty array, not nullopt: decodeSession
    // then refuses it for want of the mark and the user is told, while a missing file stays
    // silent.
    if (QFile file(path_); file.exists()) {
        if (file.open(QIODevice::ReadOnly))
            leftover_ = file.readAll();
        else
            leftover_ = QByteArray();
    }
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SessionKeeper::writeNow);
}

SessionKeeper* SessionKeeper::install(WindowRegistry& windows) {
    auto* keeper = new SessionKeeper(services().appFile(SessionFileName), qApp);
    windows.setCreationListener(QStringLiteral("session"), [keeper](Window* window) {
        if (auto* browser = qobject_cast<BrowserWindow*>(window))
            keeper->watch(browser);
    });
    // The application object owns the keeper and may delete it first, hence the guarded pointer.
    services().ending.push_back([keeper = QPointer<SessionKeeper>(keeper)] {
        if (keeper)
            keeper->finish();
    });
    return keeper;
}

SessionKeeper* SessionKeeper::instance() {
    return qApp != nullptr ? qApp->findChild<SessionKeeper*>(QString(), Qt::FindDirectChildrenOnly)
                           : nullptr;
}

bool offerSessionRestore() {
    SessionKeeper* keeper = SessionKeeper::instance();
    return keeper != nullptr && keeper->offerRestore();
}

bool SessionKeeper::offerRestore() {
    if (keeping_ || finished_)
        return false;
    keeping_ = true;
    // Started before anything can reach changed(), which reads the elapsed time as soon as
    // keeping_ is set.
    sinceWrite_.start();
    const bool mainRestored = offerLeftover();
    // The windows of this run are kept from now on.
    changed();
    return mainRestored;
}

bool SessionKeeper::offerLeftover() {
    // Emptied as it is taken, so the same bytes cannot be offered twice.
    const std::optional<QByteArray> bytes = std::exchange(leftover_, std::nullopt);
    if (!bytes)
        return false;
    const SessionRead read = decodeSession(*bytes);
    if (!read.windows) {
        refuse(read.error);
        return false;
    }
    if (read.windows->isEmpty()) {
        QFile::remove(path_);
        return false;
    }
    // For the tests of the real program, which cannot press the box's buttons.
    const QByteArray given = qgetenv("VELMORA_CRASH_ANSWER");
    const DialogAnswer answer =
        given == "yes" ? DialogAnswer::Yes
        : given == "no"
            ? DialogAnswer::No
            : services().dialogs->message(
                  mainWindow(), QStringLiteral("Velmora завершилась аварийно. Восстановить окна?"),
                  config::MessageTitle, DialogButtons::YesNo, DialogIcon::Question);
    if (answer != DialogAnswer::Yes) {
        QFile::remove(path_);
        return false;
    }
    // The file stays in place after a Yes until the first write of this run replaces it.
    return restore(*read.windows);
}

void SessionKeeper::refuse(const QString& reason) {
    // Kept aside under a name of its own, never overwritten, for the user to look at.
    const QString aside =
        path_ + QStringLiteral(".refused-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const bool moved = QFile::rename(path_, aside);
    const QString where =
        moved ? QStringLiteral("Файл сохранён как %1.").arg(QDir::toNativeSeparators(aside))
              : QStringLiteral("Файл %1 не удалось убрать в сторону; он будет заменён.")
                    .arg(QDir::toNativeSeparators(path_));
    // Both texts go in with one arg() call, so a "%1" within the file's path is not taken for a
    // place to fill.
    services().dialogs->message(
        mainWindow(),
        QStringLiteral("Окна прошлого сеанса не восстановлены: %1.\r\n%2").arg(reason, where),
        config::MessageTitle, DialogButtons::Ok, DialogIcon::Warning);
}

bool SessionKeeper::restore(const QList<SessionWindow>& windows) {
    bool mainRestored = false;
    // The main window first, then the further ones in their order.
    QList<SessionWindow> ordered;
    // Only the first window marked main keeps the mark. A further A, a main B and a second main C
    // come out as B, A, C, with C opened as a further window.
    for (const SessionWindow& window : windows)
        if (window.main && !std::exchange(mainRestored, true))
            ordered.prepend(window);
        else
            ordered.append(SessionWindow{false, window.geometry, window.maximized, window.address,
                                         window.history});
    for (const SessionWindow& kept : ordered) {
        BrowserWindow* window = kept.main ? mainWindow() : Form1::showSecondaryWindow();
        // Set before maximizing, so that the window returns to this place and size when the user
        // restores it down.
        if (kept.geometry.isValid())
            window->setGeometry(kept.geometry);
        if (kept.maximized)
            window->showMaximized();
        if (kept.history.isEmpty() || !window->webView()->RestoreHistory(kept.history))
            window->webView()->Navigate(kept.address);
    }
    return mainRestored;
}

void SessionKeeper::watch(BrowserWindow* window) {
    if (window->isPrivate())
        return;
    window->installEventFilter(this);
    connect(window, &BrowserWindow::NavigationCompleted, this, &SessionKeeper::changed);
    // changed() only starts the timer, so the windows are read from the event loop later and not
    // in the middle of this one's destruction.
    connect(window, &QObject::destroyed, this, &SessionKeeper::changed);
}

bool SessionKeeper::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        changed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SessionKeeper::changed() {
    if (!keeping_ || finished_ || timer_.isActive())
        return;
    // Waits out the rest of the interval: 300 ms after the last write the timer gets 700 ms, after
    // 5000 ms it gets 0. Changes made while it runs need no timer of their own, as writeNow()
    // reads the windows when it fires.
    timer_.start(int(std::max<qint64>(0, WriteIntervalMs - sinceWrite_.elapsed())));
}

QList<SessionWindow> SessionKeeper::currentWindows() {
    QList<SessionWindow> kept;
    const BrowserWindow* main = findMainWindow();
    for (Window* window : registry().windows()) {
        auto* browser = qobject_cast<BrowserWindow*>(window);
        if (browser == nullptr || browser->isPrivate() || !browser->isVisible())
            continue;
        const WebView* view = browser->webView();
        // Full screen is kept as maximized, and for both the normal geometry is stored, since the
        // current one is merely the enlarged size.
        const bool maximized = browser->isMaximized() || browser->isFullScreen();
        kept.append(keptWindow(
            browser == main, maximized ? browser->normalGeometry() : browser->geometry(), maximized,
            view->LocationURL(), view->SaveHistory(), view->HistoryAddresses()));
    }
    return kept;
}

void SessionKeeper::writeNow() {
    if (!keeping_ || finished_)
        return;
    timer_.stop();
    // Restarted before the outcome is known, so failed attempts are spaced like successful ones;
    // the next try comes with the next change.
    sinceWrite_.restart();
    QString error;
    if (textfile::writeAtomically(path_, encodeSession(currentWindows()), &error)) {
        failureTold_ = false;
        return;
    }
    if (!std::exchange(failureTold_, true))
        std::fprintf(stderr, "velmora: the open windows cannot be kept for a restart: %s\n",
                     qUtf8Printable(error));
}

void SessionKeeper::finish() {
    // Set first, so that windows closing during the shutdown cannot bring the file back.
    finished_ = true;
    timer_.stop();
    // Without keeping_ the file on disk is still the earlier run's, never offered, and is left for
    // the next start.
    if (keeping_ && QFile::exists(path_) && !QFile::remove(path_))
        std::fprintf(stderr, "velmora: cannot remove the session file %s\n",
                     qUtf8Printable(QDir::toNativeSeparators(path_)));
}

} // namespace velmora
