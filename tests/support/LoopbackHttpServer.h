#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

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
    // Every file of tests/data/pages, each at "/" and its name without the extension:
    // close.html answers /close.
    void pagesFromTestData();
    // The answers to this path are held back until release(): a load that stays pending.
    void holdBack(const QString& path);
    void release();

    // Paths requested so far, in order.
    QStringList requested;

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);

    struct Page {
        QByteArray body;
        int status = 200;
        QByteArray headers;
    };
    QTcpServer server_;
    QHash<QString, Page> pages_;
    QString heldPath_;
    QList<QPointer<QTcpSocket>> held_;
};

} // namespace velmora::test
