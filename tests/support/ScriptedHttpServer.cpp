/*
 * Answers loopback connections with scripted replies, in the clear or over TLS.
 * incomingConnection() gives each accepted descriptor its own socket and buffer, gathers bytes up
 * to the blank line that ends a request's head, logs the head, writes what the handler returns and
 * closes. Whether a connection is encrypted and which scheme url() names both depend on
 * certificate_, so useTestCertificate() has to come before them.
 */
#include "support/ScriptedHttpServer.h"

#include "support/TestData.h"

#include <QSslSocket>

namespace velmora::test {

ScriptedHttpServer::ScriptedHttpServer(Handler handler)
    : handler_(std::move(handler)) {}

void ScriptedHttpServer::useTestCertificate() {
    certificate_ = QSslCertificate(readData(QStringLiteral("tls/loopback-cert.pem")));
    key_ = QSslKey(readData(QStringLiteral("tls/loopback-key.pem")), QSsl::Rsa);
}

bool ScriptedHttpServer::start() {
    // Port 0 lets the system pick a free port, so url() can name the real one only once this has
    // succeeded.
    return listen(QHostAddress::LocalHost, 0);
}

QString ScriptedHttpServer::url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(certificate_.isNull() ? u"http" : u"https")
        .arg(serverPort())
        .arg(path);
}

QByteArray ScriptedHttpServer::answer(const QByteArray& status, const QByteArray& body,
                                      const QByteArray& headers) {
    // Content-Length counts bytes, not letters: "<title>вошли</title>" is 25, as its five Cyrillic
    // letters take two each in UTF-8.
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

void ScriptedHttpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    // A head may arrive in several pieces; the shared buffer lives as long as the lambda that
    // holds it.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer->left(end);
        // Bytes after the blank line go too, so a request's body does not reach the handler.
        buffer->clear();
        requests.append(head);
        socket->write(handler_(head));
        // Closes only after the written bytes have gone out, so the answer is not cut short.
        socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // Chromium closing the connection after a refused certificate is no fault of the test.
    connect(socket, &QSslSocket::sslErrors, socket, [](const QList<QSslError>&) {});
    connect(socket, &QSslSocket::errorOccurred, socket,
            [socket](QAbstractSocket::SocketError) { socket->abort(); });
    if (!certificate_.isNull()) {
        socket->setLocalCertificate(certificate_);
        socket->setPrivateKey(key_);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->startServerEncryption();
    }
}

} // namespace velmora::test
