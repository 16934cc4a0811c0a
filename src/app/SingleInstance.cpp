#include "app/SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace velmora {

namespace {

constexpr quint32 Magic = 0x564c4d31; // "VLM1"
// A request is a few addresses; anything larger is not ours.
constexpr qint64 MaxRequestBytes = 1 << 20;
constexpr char Accepted = 'A';

// The bookmark file request travels after the other fields.
QDataStream& operator<<(QDataStream& out, const BookmarkFileRequest& request) {
    return out << quint8(request.kind) << request.path;
}

QDataStream& operator>>(QDataStream& in, BookmarkFileRequest& request) {
    quint8 kind = 0;
    in >> kind >> request.path;
    if (kind > quint8(BookmarkFileRequest::Kind::Export))
        in.setStatus(QDataStream::ReadCorruptData);
    request.kind = BookmarkFileRequest::Kind(kind);
    return in;
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString SingleInstance::defaultSocketPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("velmora.socket"));
}

bool SingleInstance::handOver(const CommandLineRequest& request, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(deadline.remainingTime()))
        return false;

    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << Magic << request.addresses << request.newWindow << request.bookmarks;
    }
    QDataStream wire(&socket);
    wire << message;
    if (!socket.waitForBytesWritten(deadline.remainingTime()))
        return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(deadline.remainingTime()))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == Accepted;
}

bool SingleInstance::listen(QString* error) {
    if (server_.listen(path_))
        return true;
    if (server_.serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered on it (handOver came first), so it is what a crash left behind.
        QLocalServer::removeServer(path_);
        if (server_.listen(path_))
            return true;
    }
    if (error != nullptr)
        *error = QStringLiteral("%1: %2").arg(path_, server_.errorString());
    return false;
}

void SingleInstance::serve(QLocalSocket* socket) {
    if (socket->bytesAvailable() > MaxRequestBytes) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.startTransaction();
    QByteArray message;
    in >> message;
    if (!in.commitTransaction())
        return; // the rest is still on its way
    quint32 magic = 0;
    CommandLineRequest request;
    QDataStream fields(message);
    fields >> magic >> request.addresses >> request.newWindow >> request.bookmarks;
    if (fields.status() != QDataStream::Ok || magic != Magic) {
        socket->abort();
        return;
    }
    socket->putChar(Accepted);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT requestReceived(request);
}

} // namespace velmora
