#pragma once

#include <QString>

namespace velmora {

// One program per application folder: the running program holds an advisory lock (flock) on
// the lock file beside its files for as long as it runs, and keeps in it the socket on which
// it takes later starts, so that a start with another runtime folder finds it too. The lock
// goes with the program, however it ends.
class AppFolderLock {
public:
    explicit AppFolderLock(QString folder);
    ~AppFolderLock();
    AppFolderLock(const AppFolderLock&) = delete;
    AppFolderLock& operator=(const AppFolderLock&) = delete;

    enum class State {
        Taken,  // this process holds the lock
        Held,   // another process does
        Failed, // the lock file cannot be made or locked: the reason is in *error
    };
    // Tries once, without waiting.
    State tryTake(QString* error = nullptr);
    bool taken() const { return fd_ >= 0; }

    // Writes the running program's socket into the lock file (only while it holds the lock).
    bool announce(const QString& socketPath, QString* error = nullptr);
    // The socket the holder announced; empty when it has not (yet).
    QString announcedSocket() const;

    QString filePath() const { return path_; }
    static inline const QString FileName = QStringLiteral("velmora.lock");

private:
    QString path_;
    int fd_ = -1;
};

} // namespace velmora
