#include "support/LoopbackWhoisServer.h"

#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace velmora::test {

LoopbackWhoisServer::LoopbackWhoisServer(QObject* parent)
    : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            const int index = connections++;
            received.append(QByteArray());
            socket->setProperty("answered", false);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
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
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing WHOIS fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

void LoopbackWhoisServer::serve(QTcpSocket* socket, int index) {
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    received[index] += socket->readAll();
    const QByteArray& bytes = received[index];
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
    if (next < answer.pieces.size()) {
        socket->write(answer.pieces[next]);
        socket->flush();
        if (next + 1 < answer.pieces.size() && answer.pauseMs > 0) {
            QTimer::singleShot(answer.pauseMs, socket, [this, socket, answer, next] {
                sendPieces(socket, answer, next + 1);
            });
            return;
        }
        sendPieces(socket, answer, next + 1);
        return;
    }
    if (answer.keepOpen)
        return;
    socket->setProperty("closing", true);
    socket->disconnectFromHost();
}

} // namespace velmora::test
