#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <functional>

namespace velmora::test {

// An HTTP/1.0 server on 127.0.0.1, on a free port, that answers each request with what its
// handler makes of the request's head (request line and headers). With a certificate and key
// it speaks HTTPS.
class ScriptedHttpServer final : public QTcpServer {
public:
    using Handler = std::function<QByteArray(const QByteArray& head)>;
    explicit ScriptedHttpServer(Handler handler);

    // The test certificate of tests/data/tls (127.0.0.1, self-signed, valid until 2126).
    void useTestCertificate();
    bool start();
    QString url(const QString& path) const;

    // The heads of the requests served so far.
    QList<QByteArray> requests;

    // An answer with a status line, headers ending with CR LF each, and a body.
    static QByteArray answer(const QByteArray& status, const QByteArray& body,
                             const QByteArray& headers = {});

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Handler handler_;
    QSslCertificate certificate_;
    QSslKey key_;
};

} // namespace velmora::test
