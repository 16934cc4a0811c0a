#pragma once

#include "nettools/whois/WhoisText.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>

namespace velmora::whois {

// How long a connection may take before the server counts as not reached.
inline constexpr std::chrono::milliseconds ConnectTimeout{15'000};

// One WHOIS query at a time over TCP, driven by the socket's signals: connects, sends the
// query line, passes the answer on as text while it arrives, and when the answer names a
// registrar's server, asks that server once more. The text it gives is the whole output of
// the query, starting from an empty box.
class WhoisSession final : public QObject {
    Q_OBJECT
public:
    explicit WhoisSession(QObject* parent = nullptr);

    // Closes the connection in use, if any, then asks server:port about query.
    void start(const QString& server, quint16 port, const QString& query);
    // Closes the connection and ends the query without another word.
    void stop();

    // From start() until the query has ended (answer complete, error or stop()).
    bool busy() const { return busy_; }

    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

Q_SIGNALS:
    // The output from character keep on is now text (keep is at most the output's length).
    void output(qsizetype keep, const QString& text);
    // True while waiting for a server to connect; false once the query is sent, an answer
    // arrives or the query ends.
    void waiting(bool on);
    // A server has closed its connection after its answer.
    void serverClosed();
    // The query has ended.
    void finished();

private:
    void connectTo(const QString& server, quint16 port);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onTimeout();
    void unreachable();
    void show(const AnswerDecoder::Text& text);
    void write(const QString& text);
    void end();

    QTcpSocket* tcpWhois;
    QTimer connectTimer_;
    std::chrono::milliseconds connectTimeout_ = ConnectTimeout;

    QString query_;
    // The server in use, and the port of the first query.
    QString server_;
    quint16 serverPort_ = 0;
    quint16 port_ = 0;
    bool busy_ = false;
    // Counts the stops, so that a step queued for a query that has ended is dropped.
    quint64 generation_ = 0;
    bool connected_ = false;
    bool followed_ = false;
    AnswerDecoder decoder_;
    // The output of the query so far, and where the answer of the server in use begins in it.
    QString output_;
    qsizetype answerStart_ = 0;
};

} // namespace velmora::whois
