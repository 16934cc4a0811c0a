#include "app/SingleInstance.h"

#include "app/AppFolderLock.h"
#include "app/Services.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr char Accepted = 'A';

// The head is a two-byte tag and a four-byte length, so the address "a" becomes 00 01 00 00 00 01
// 61.
void appendField(QByteArray& out, handover::Tag tag, QByteArrayView bytes) {
    char head[6];
    qToBigEndian(quint16(tag), head);
    qToBigEndian(quint32(bytes.size()), head + 2);
    out.append(head, sizeof head);
    out.append(bytes);
}

} // namespace

namespace handover {

QByteArray encode(const CommandLineRequest& request) {
    QByteArray fields;
    for (const QString& address : request.addresses)
        appendField(fields, Tag::Address, address.toUtf8());
    if (request.newWindow)
        appendField(fields, Tag::NewWindow, {});
    if (request.bookmarks.kind != BookmarkFileRequest::Kind::None) {
        QByteArray bookmarks(1, char(request.bookmarks.kind));
        bookmarks.append(request.bookmarks.path.toUtf8());
        appendField(fields, Tag::Bookmarks, bookmarks);
    }
    char head[HeaderBytes];
    qToBigEndian(Magic, head);
    qToBigEndian(Version, head + 4);
    // The length counts the fields alone, without the ten header bytes: a lone NewWindow field
    // gives 6 here and a message of 16 bytes.
    qToBigEndian(quint32(fields.size()), head + 6);
    return QByteArray(head, HeaderBytes) + fields;
}

// Starts from the first byte on each call and keeps nothing between calls, so the caller passes
// everything received so far. After Invalid the request may hold fields read before the bad one;
// only the status counts then.
Decoded decode(QByteArrayView received) {
    Decoded result;
    const auto invalid = [&] {
        result.status = Decoded::Invalid;
        return result;
    };
    // Each part of the header is checked as soon as it is there.
    const char* bytes = received.data();
    if (received.size() >= 4 && qFromBigEndian<quint32>(bytes) != Magic)
        return invalid();
    if (received.size() >= 6 && qFromBigEndian<quint16>(bytes + 4) != Version)
        return invalid();
    if (received.size() < HeaderBytes)
        return result;
    const quint32 length = qFromBigEndian<quint32>(bytes + 6);
    if (length > quint32(MaxFieldBytes))
        return invalid();
    if (received.size() < HeaderBytes + qsizetype(length))
        return result;

    // Every length is checked against the bytes that are really there.
    qsizetype at = HeaderBytes;
    const qsizetype end = HeaderBytes + qsizetype(length);
    while (at < end) {
        // All announced bytes are here by now, so a rest of one to five bytes can never grow into
        // a field head.
        if (end - at < 6)
            return invalid();
        const auto tag = Tag(qFromBigEndian<quint16>(bytes + at));
        const quint32 size = qFromBigEndian<quint32>(bytes + at + 2);
        at += 6;
        // Compared with what is left before at moves on: with 4 bytes left, a size of 5 is
        // refused.
        if (size > quint32(end - at))
            return invalid();
        const QByteArrayView value(bytes + at, qsizetype(size));
        at += qsizetype(size);
        switch (tag) {
        case Tag::Address:
            result.request.addresses.append(QString::fromUtf8(value));
            break;
        case Tag::NewWindow:
            result.request.newWindow = true;
            break;
        case Tag::Bookmarks: {
            // The empty check comes first because value[0] needs a byte. A kind byte with no path
            // behind it passes and gives an empty path.
            if (value.isEmpty() || quint8(value[0]) == quint8(BookmarkFileRequest::Kind::None) ||
                quint8(value[0]) > quint8(BookmarkFileRequest::Kind::Export))
                return invalid();
            result.request.bookmarks.kind = BookmarkFileRequest::Kind(quint8(value[0]));
            result.request.bookmarks.path = QString::fromUtf8(value.sliced(1));
            break;
        }
        }
    }
    result.status = Decoded::Complete;
    result.size = end;
    return result;
}

} // namespace handover

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection())
            accept(socket);
    });
}

SingleInstance::~SingleInstance() {
    // The server deletes the sockets it still has, after this object's members are gone.
    for (QLocalSocket* socket : connections_.keys())
        disconnect(socket, nullptr, this, nullptr);
}

// Looking can change the folder: isPrivateFolder sets the mode of a user's own open folder to
// 0700. An empty result makes handOver return false and listen fail.
QString SingleInstance::defaultSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !isPrivateFolder(runtime))
        return {};
    return QDir(runtime).filePath(QStringLiteral("velmora.socket"));
}

bool SingleInstance::isPrivateFolder(const QString& path, QString* why) {
    const auto refuse = [&](const QString& reason) {
        if (why != nullptr)
            *why = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return refuse(QStringLiteral("a symbolic link, not a folder"));
    if (!S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("not a folder"));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("the folder belongs to another user"));
    // The owner was checked above, so another user's folder is refused before this. The mask takes
    // in the set-id and sticky bits too: 0755 and 01700 both lead to chmod, and only its failure
    // refuses the folder.
    if ((info.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return refuse(QStringLiteral("the folder is open to others and cannot be closed: ") +
                      QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool SingleInstance::handOver(const CommandLineRequest& request, int timeoutMs) {
    if (path_.isEmpty())
        return false;
    // One deadline covers all three waits: if connecting takes 1000 of 3000 ms, 2000 are left for
    // writing and the answer.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(handover::encode(request));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    // The answer may have come during the waits above, so the buffer is looked at before waiting
    // for more.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == Accepted;
}

bool SingleInstance::listen(QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error != nullptr)
            *error = path_.isEmpty() ? reason : QStringLiteral("%1: %2").arg(path_, reason);
        return false;
    };
    if (path_.isEmpty())
        return fail(QStringLiteral("there is no private runtime folder for its socket "
                                   "(XDG_RUNTIME_DIR)"));
    // What a program that ended left behind is removed, and nothing else: a socket of this
    // user that nobody answers on. (Qt's listen with access options renames its socket over
    // any file of that name, a running program's socket too, so this is looked at first.)
    if (struct stat info{}; ::lstat(QFile::encodeName(path_).constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
            return fail(QStringLiteral("the name is taken by a file that is not this program's"));
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return fail(QStringLiteral("another program answers on it"));
        }
        QLocalServer::removeServer(path_);
    }
    if (server_.listen(path_)) {
        // A program that is ending takes no more: the later start runs itself.
        services().ending.push_back([self = QPointer(this)] {
            if (self)
                self->stopListening();
        });
        return true;
    }
    return fail(server_.errorString());
}

void SingleInstance::stopListening() {
    // Before close(): the sockets served are the server's children.
    for (QLocalSocket* socket : connections_.keys()) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    connections_.clear();
    server_.close();
}

void SingleInstance::setLimits(int connections, int messageTimeoutMs) {
    maxConnections_ = connections;
    messageTimeoutMs_ = messageTimeoutMs;
}

int SingleInstance::connectionCount() const {
    return int(connections_.size());
}

void SingleInstance::drop(QLocalSocket* socket) {
    if (connections_.remove(socket) == 0)
        return;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    // The socket is the server's child until it is deleted, which gives its memory back.
    socket->deleteLater();
}

void SingleInstance::dropLongestSilent() {
    QLocalSocket* silent = nullptr;
    qint64 since = 0;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it) {
        if (silent == nullptr || it->lastHeard < since) {
            silent = it.key();
            since = it->lastHeard;
        }
    }
    if (silent != nullptr)
        drop(silent);
}

void SingleInstance::accept(QLocalSocket* socket) {
    if (!clock_.isValid())
        clock_.start();
    connections_.insert(socket, Connection{{}, clock_.elapsed()});
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    // Each has a budget of time for its whole message.
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, socket] { drop(socket); });
    timeout->start(messageTimeoutMs_);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
    // A later start writes its message as soon as it is connected: what is already there is
    // read now, before any other connection can take this one's place.
    if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(0)) {
        if (connections_.contains(socket) && socket->bytesAvailable() > 0)
            serve(socket);
    }
    while (connections_.size() > maxConnections_)
        dropLongestSilent();
}

void SingleInstance::serve(QLocalSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    QByteArray& received = found->received;
    const QByteArray more =
        socket->read(handover::HeaderBytes + handover::MaxFieldBytes - received.size());
    if (more.isEmpty())
        return;
    received.append(more);
    found->lastHeard = clock_.elapsed();
    const handover::Decoded message = handover::decode(received);
    if (message.status == handover::Decoded::Invalid ||
        (message.status == handover::Decoded::Incomplete &&
         received.size() >= handover::HeaderBytes + handover::MaxFieldBytes)) {
        drop(socket);
        return;
    }
    if (message.status == handover::Decoded::Incomplete)
        return;
    // A later start that gave up waiting (this program was stopped, or busy for longer than
    // it waits) has closed its end and told its user that nothing was handed over: its
    // message, still queued here, is not acted on. It may have tried again meanwhile, and
    // the address would otherwise open once for each try.
    if (char next = 0;
        socket->state() != QLocalSocket::ConnectedState ||
        ::recv(int(socket->socketDescriptor()), &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
        drop(socket);
        return;
    }
    connections_.erase(found);
    disconnect(socket, nullptr, this, nullptr);
    qDeleteAll(socket->findChildren<QTimer*>());
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->putChar(Accepted);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT requestReceived(message.request);
}

StartTurn takeStartTurn(AppFolderLock& lock, const QString& socketPath,
                        const CommandLineRequest& request, QString* error, int waitMs) {
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        switch (lock.tryTake(error)) {
        case AppFolderLock::State::Taken:
        case AppFolderLock::State::Failed:
            return StartTurn::Run;
        case AppFolderLock::State::Held:
            break;
        }
        // Only a socket of this user is spoken to.
        QString announced = lock.announcedSocket();
        struct stat info {};
        if (announced.isEmpty() || ::lstat(QFile::encodeName(announced).constData(), &info) != 0 ||
            !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
            announced = socketPath;
        const qint64 left = deadline.remainingTime();
        if (!announced.isEmpty() &&
            SingleInstance(announced).handOver(request, int(std::clamp<qint64>(left, 1, 3000))))
            return StartTurn::HandedOver;
        if (deadline.hasExpired())
            return StartTurn::Unreachable;
        QThread::msleep(100);
    }
}

} // namespace velmora
