#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>

namespace velmora::test {

// A small HTTP/1.0 server on 127.0.0.1 for tests of the real web view: each path answers a
// fixed page; unknown paths answer 404.
class LoopbackHttpServer final : public QObject {
    Q_OBJECT
public:
    LoopbackHttpServer();

    // Listens on the first free port from 8765 (Chromium refuses some low ports).
    bool start();
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const;

    // headers: further header lines, each ended by CR LF.
    void page(const QString& path, const QByteArray& html, int status = 200,
              const QByteArray& headers = {});

    // Paths requested so far, in order.
    QStringList requested;

private:
    void serve(QTcpSocket* socket);

    struct Page {
        QByteArray body;
        int status = 200;
        QByteArray headers;
    };
    QTcpServer server_;
    QHash<QString, Page> pages_;
};

} // namespace velmora::test
