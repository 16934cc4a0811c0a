/*
 * Plays a WHOIS server with prepared answers, including slow, endless and broken-off ones. Each
 * connection gets an index into received, where serve() gathers bytes up to the first line feed;
 * that line selects the answer, or fallback if none is stored for it. sendPieces() then writes the
 * answer piece by piece and ends as it asks: left open, reset or closed normally. The flags
 * "answered" and "closing" live on the socket and keep later input and the server's own closing
 * apart from the query and the client's closing.
 */
#include "support/LoopbackWhoisServer.h"

#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <sys/socket.h>

namespace velmora::test {

LoopbackWhoisServer::LoopbackWhoisServer(QObject* parent)
    : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // The index and the new entry in received must grow together, since serve() uses the
            // one to reach the other.
            const int index = connections++;
            received.append(QByteArray());
            socket->setProperty("answered", false);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // "closing" is set before the server ends a connection, so closedByClient counts
                // just those that the client ended first.
                if (!socket->property("closing").toBool())
                    ++closedByClient;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, index] { serve(socket, index); });
        }
    });
}

bool LoopbackWhoisServer::start(const QHostAddress& address, quint16 port) {
    return server_.listen(address, port);
}

QByteArray LoopbackWhoisServer::recorded(const QString& name) {
    QFile file(qEnvironmentVariable("VELMORA_TEST_DATA") + QStringLiteral("/whois/") + name);
    // A missing recording ends the whole test program, so it cannot pass for an empty answer.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing WHOIS fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

void LoopbackWhoisServer::serve(QTcpSocket* socket, int index) {
    // One connection gets one answer; anything sent after the query is read and dropped.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    received[index] += socket->readAll();
    const QByteArray& bytes = received[index];
    // The query may arrive in pieces, so nothing is answered before the line feed.
    // "example.com\r\n" is looked up as "example.com".
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        return;
    socket->setProperty("answered", true);
    QByteArray line = bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    Q_EMIT queryReceived(line);
    sendPieces(socket, answers_.value(line, fallback), 0);
}

void LoopbackWhoisServer::sendPieces(QTcpSocket* socket, const Answer& answer, qsizetype next) {
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // An endless answer needs at least one piece, because the index wraps round by the number of
    // pieces. It stops when the connection does.
    if (answer.endless) {
        // A piece more whenever the last one has left, so that the buffer stays small.
        auto more = [this, socket, answer, next = qsizetype(0)]() mutable {
            if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState)
                return;
            sent += socket->write(answer.pieces[next]);
            next = (next + 1) % answer.pieces.size();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    if (next < answer.pieces.size()) {
        sent += socket->write(answer.pieces[next]);
        // Pushes the piece out now, so that it does not wait in Qt's buffer and merge with the
        // next.
        socket->flush();
        // Pauses fall between pieces, not after the last: three pieces have two pauses.
        if (next + 1 < answer.pieces.size() && answer.pauseMs > 0) {
            // The answer is copied because the reference is to a temporary in serve(), gone by the
            // time the timer fires. With the socket as context, the timer does nothing once the
            // socket is deleted.
            QTimer::singleShot(answer.pauseMs, socket, [this, socket, answer, next] {
                sendPieces(socket, answer, next + 1);
            });
            return;
        }
        sendPieces(socket, answer, next + 1);
        return;
    }
    // The client has to end this connection, and then it counts in closedByClient.
    if (answer.keepOpen)
        return;
    socket->setProperty("closing", true);
    if (answer.reset) {
        // Once the answer has left: a zero linger time turns the close into a reset.
        const auto resetNow = [socket] {
            if (socket->bytesToWrite() > 0)
                return;
            // Has to be set while the descriptor is still valid, so before abort().
            const linger now{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket->abort();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, resetNow);
        resetNow();
        return;
    }
    // Unlike abort(), this lets the bytes still waiting go out first.
    socket->disconnectFromHost();
}

} // namespace velmora::test
