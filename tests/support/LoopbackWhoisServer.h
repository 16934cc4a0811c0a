#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

namespace velmora::test {

// A WHOIS server on loopback that serves recorded answers: it reads one query line, sends the
// answer for it (in pieces, with a pause between them when asked) and closes the connection.
class LoopbackWhoisServer final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        QList<QByteArray> pieces;
        // Between two pieces.
        int pauseMs = 0;
        // Keeps the connection open after the answer, until the client closes it.
        bool keepOpen = false;
        // Sends the pieces again and again, as fast as the client takes them, until it closes.
        bool endless = false;
        // Ends the connection by a reset (RST) instead of a close.
        bool reset = false;
    };

    explicit LoopbackWhoisServer(QObject* parent = nullptr);

    // Listens on address, on port (0: a free one).
    bool start(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return server_.serverPort(); }

    // The answer to a query line (without its CR LF); other queries get fallback.
    void answer(const QByteArray& query, const Answer& answer) { answers_.insert(query, answer); }
    void answer(const QByteArray& query, const QByteArray& whole) {
        answer(query, Answer{{whole}});
    }
    Answer fallback;

    // What each connection sent up to its line end, in the order of connections.
    QList<QByteArray> received;
    int connections = 0;
    // Connections the client closed before the server did.
    int closedByClient = 0;
    // Bytes written to all connections.
    qint64 sent = 0;

    // A recorded answer from tests/data/whois.
    static QByteArray recorded(const QString& name);

Q_SIGNALS:
    void queryReceived(const QByteArray& line);

private:
    void serve(QTcpSocket* socket, int index);
    void sendPieces(QTcpSocket* socket, const Answer& answer, qsizetype next);

    QTcpServer server_;
    QHash<QByteArray, Answer> answers_;
};

} // namespace velmora::test
