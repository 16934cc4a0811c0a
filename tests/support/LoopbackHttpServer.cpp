/*
 * Serves fixed pages to a web view over real sockets. A new connection is handed to serve(), which
 * gathers the request until its blank line, notes the path and passes it to answer(); that sends
 * the stored page or a 404 and closes. A path given to holdBack() stops between these two steps
 * until release(). Everything happens in signal handlers, so the event loop has to run.
 */
#include "support/LoopbackHttpServer.h"

#include "support/TestData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

namespace velmora::test {

LoopbackHttpServer::LoopbackHttpServer() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        }
    });
}

bool LoopbackHttpServer::start() {
    // Tries 8765 to 8799 and fails just when none of them can be listened on.
    for (quint16 port = 8765; port < 8800; ++port)
        if (server_.listen(QHostAddress::LocalHost, port))
            return true;
    return false;
}

QString LoopbackHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LoopbackHttpServer::page(const QString& path, const QByteArray& html, int status,
                              const QByteArray& headers) {
    pages_.insert(path, {html, status, headers});
}

void LoopbackHttpServer::pagesFromTestData() {
    const QDir folder(dataPath(QStringLiteral("pages")));
    const QFileInfoList files = folder.entryInfoList(QDir::Files);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            page(u'/' + info.completeBaseName(), file.readAll());
    }
}

void LoopbackHttpServer::holdBack(const QString& path) {
    heldPath_ = path;
}

void LoopbackHttpServer::release() {
    // The path and the waiting sockets are taken out before any answer goes out, so a request that
    // comes later is answered directly.
    const QString path = heldPath_;
    heldPath_.clear();
    const QList<QPointer<QTcpSocket>> waiting = std::exchange(held_, {});
    for (const QPointer<QTcpSocket>& socket : waiting)
        if (socket)
            answer(socket, path);
}

void LoopbackHttpServer::serve(QTcpSocket* socket) {
    // A request can arrive in several pieces. What has come so far is kept on the socket itself,
    // so connections do not mix.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QStringLiteral("/");
    // The query is cut off: "GET /a?x=1 HTTP/1.1" is recorded and looked up as "/a".
    path = path.section(u'?', 0, 0);
    requested << path;
    if (!heldPath_.isEmpty() && path == heldPath_) {
        held_.append(socket);
        return;
    }
    answer(socket, path);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const QString& path) {
    const auto found = pages_.constFind(path);
    const Page page =
        found != pages_.constEnd()
            ? *found
            : Page{QByteArrayLiteral("<html><body>Нет такой страницы</body></html>"), 404, {}};
    // Content-Length counts the bytes of the body, not its characters. Further headers end with
    // their own CR LF, so the one after them forms the blank line before the body.
    QByteArray reply = "HTTP/1.0 " + QByteArray::number(page.status) +
                       (page.status == 200 ? " OK" : " Error") +
                       "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                       QByteArray::number(page.body.size()) + "\r\nConnection: close\r\n" +
                       page.headers + "\r\n" + page.body;
    socket->write(reply);
    // The socket closes after the written bytes have gone out, so the reply is not cut short.
    socket->disconnectFromHost();
}

} // namespace velmora::test
