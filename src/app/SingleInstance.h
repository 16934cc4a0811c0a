#pragma once

#include "app/CommandLine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <optional>

class QLocalSocket;

namespace velmora {

// The message a later start sends: a header of magic number ("VLMR"), format version and the
// length of the fields that follow, all big-endian; then the fields, each a tag, a length and
// that many bytes. A reader skips the tags it does not know, so a field can be added without
// a new version; a new version is for a change that older readers must refuse.
namespace handover {

inline constexpr quint32 Magic = 0x564c4d52; // "VLMR"
inline constexpr quint16 Version = 1;
inline constexpr qsizetype HeaderBytes = 4 + 2 + 4;
// A command line's worth of addresses; anything larger is no message of ours.
inline constexpr qsizetype MaxFieldBytes = 256 * 1024;

enum class Tag : quint16 {
    Address = 1,   // one address, UTF-8, in the order given
    NewWindow = 2, // no bytes: "--new-window"
    Bookmarks = 3, // one byte of BookmarkFileRequest::Kind, then the file's path, UTF-8
};

QByteArray encode(const CommandLineRequest& request);

struct Decoded {
    enum Status { Incomplete, Complete, Invalid } status = Incomplete;
    CommandLineRequest request;
    // Bytes the message takes, once known (Complete).
    qsizetype size = 0;
};
// Reads a message from the bytes received so far: Incomplete while more must come, Invalid as
// soon as the bytes cannot start a message of ours (wrong magic or version, too long, a field
// that does not fit).
Decoded decode(QByteArrayView received);

} // namespace handover

// One running Velmora per user. A later start hands its command line to the running program
// over a local socket in the user's private runtime folder, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // An empty path: there is no private folder for the socket, and no hand-over.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // velmora.socket in $XDG_RUNTIME_DIR when that is a private folder (below), else empty.
    static QString defaultSocketPath();
    // A folder of this user, mode 0700, not a symbolic link. A folder of the user with other
    // modes is made 0700 first, as Qt does with its runtime folder.
    static bool isPrivateFolder(const QString& path, QString* why = nullptr);

    // Gives the request to the running program. True when it took it; false when no program
    // answers (none runs, or a crash left its socket behind). Waits at most timeoutMs.
    bool handOver(const CommandLineRequest& request, int timeoutMs = 3000);

    // Becomes the running program. A socket file left by a program that ended is removed first,
    // but only when it is this user's and nobody answers on it. Once the program begins to end
    // (program::end), it stops listening.
    bool listen(QString* error);
    // Ends being the running program, for a program that is ending: the socket file goes, so
    // a later start runs itself, and a later start being served is dropped (it runs itself
    // too).
    void stopListening();

    // How many later starts may talk at once, and how long one has for its whole message.
    // A connection beyond the number takes the place of the one that has been silent longest,
    // so that a real later start, which sends its message at once, gets through however many
    // connect and send nothing, or send slowly.
    void setLimits(int connections, int messageTimeoutMs);
    // The connections being served (tests).
    int connectionCount() const;

    QString socketPath() const { return path_; }

Q_SIGNALS:
    void requestReceived(const velmora::CommandLineRequest& request);

private:
    struct Connection {
        QByteArray received;  // the message so far
        qint64 lastHeard = 0; // when its last bytes came (clock_)
    };

    void accept(QLocalSocket* socket);
    void serve(QLocalSocket* socket);
    void drop(QLocalSocket* socket);
    void dropLongestSilent();

    QString path_;
    QLocalServer server_;
    QHash<QLocalSocket*, Connection> connections_;
    QElapsedTimer clock_;
    int maxConnections_ = 32;
    int messageTimeoutMs_ = 2000;
};

class AppFolderLock;

// What a start does about the program that may already run on its application folder.
enum class StartTurn {
    Run,        // this process holds the folder's lock: it is the program (or runs the command)
    HandedOver, // the running program took the request
    Unreachable // a program holds the folder but took nothing within the time
};
// Takes the folder's lock, or else hands the request to the program that holds it (at the
// socket it announced, else at `socketPath`), trying again until one of them succeeds or
// `waitMs` have passed: a program that is starting has the lock before it listens. When the
// lock file itself cannot be made, the start runs and *error says why.
StartTurn takeStartTurn(AppFolderLock& lock, const QString& socketPath,
                        const CommandLineRequest& request, QString* error, int waitMs = 10000);

} // namespace velmora
