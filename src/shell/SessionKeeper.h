#pragma once

#include "shell/SessionFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <optional>

namespace velmora {

class BrowserWindow;
class WindowRegistry;

// Keeps the browser windows (not the private ones) in the session file of the application
// folder while the program runs: written whole at most once a second after a change, removed
// at the program's orderly end. A file found at start was left by a run that did not end so;
// once the user has chosen a profile it is offered back (offerRestore).
class SessionKeeper final : public QObject {
    Q_OBJECT
public:
    SessionKeeper(QString path, QObject* parent);

    // The keeper of the running program: watches every browser window the registry makes,
    // and stops with the program's end. Made once, by main().
    static SessionKeeper* install(WindowRegistry& windows);
    // The installed keeper, if any.
    static SessionKeeper* instance();

    // Asks, once, whether the windows of the session a crash left are to come back: "Да"
    // opens them as they were (the main window first), "Нет" drops the file; a file that is
    // cut or not ours is refused in words and kept aside. From then on the windows are kept.
    // Returns true when the main window was restored.
    bool offerRestore();
    // Opens the windows; true when the main window was among them.
    static bool restore(const QList<SessionWindow>& windows);

    void watch(BrowserWindow* window);
    // The windows as they stand now.
    static QList<SessionWindow> currentWindows();
    // Writes the file now (tests; the timer otherwise).
    void writeNow();
    // The orderly end: nothing more is written and the file goes.
    void finish();

    const QString& path() const { return path_; }
    static constexpr int WriteIntervalMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    bool offerLeftover();
    void refuse(const QString& reason);

    QString path_;
    // The bytes of the file a crash left, read at start, until offered.
    std::optional<QByteArray> leftover_;
    bool keeping_ = false;
    bool finished_ = false;
    QTimer timer_;
    QElapsedTimer sinceWrite_;
    // The last write failed and was told; told again after one succeeds.
    bool failureTold_ = false;
};

// For frmUsers: the session offered after the profile is chosen (SessionKeeper::offerRestore),
// false when no keeper runs.
bool offerSessionRestore();

} // namespace velmora
