#pragma once

#include "app/Services.h"
#include "nettools/whois/WhoisText.h"
#include "platform/FileDescriptor.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <utility>

namespace velmora::whois {

// How long a connection may take before the server counts as not reached.
inline constexpr std::chrono::milliseconds ConnectTimeout{15'000};
// How long a connected server may send nothing before its answer counts as failed.
inline constexpr std::chrono::milliseconds IdleTimeout{30'000};

// One WHOIS query at a time over TCP, driven by the socket's signals: connects, sends the
// query line, passes the answer on as text while it arrives, and when the answer names another
// server (IANA a registry, a registry its registrar), asks that server too, up to MaxServers
// servers and never one twice. The text it gives is the whole output of the query, starting
// from an empty box; it keeps at most MaxAnswerBytes of the answers.
class WhoisSession final : public QObject {
    Q_OBJECT
public:
    explicit WhoisSession(QObject* parent = nullptr);
    ~WhoisSession() override;

    // Closes the connection in use, if any, then asks server about query, on route's port
    // (and route's address for a name it holds).
    void start(const QString& server, const QString& query, const Services::WhoisRoute& route);
    // Closes the connection and ends the query without another word.
    void stop();

    // From start() until the query has ended (answer complete, error or stop()).
    bool busy() const { return busy_; }

    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    void setIdleTimeout(std::chrono::milliseconds timeout) { idleTimer_.setInterval(timeout); }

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
    void ask(const QString& server, quint16 port);
    void resolved(const QList<QHostAddress>& addresses);
    void connectNext();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onTimeout();
    void onIdle();
    void followReferral();
    void unreachable();
    void failed();
    void show(const AnswerDecoder::Text& text);
    void write(const QString& text);
    void closeSocket();
    void end();

    QTcpSocket* tcpWhois;
    QTimer connectTimer_;
    std::chrono::milliseconds connectTimeout_ = ConnectTimeout;
    // Runs while connected, from the query's line or the last byte received.
    QTimer idleTimer_;

    QString query_;
    Services::WhoisRoute route_;
    // The server in use and its port; the addresses of it not tried yet.
    QString server_;
    quint16 serverPort_ = 0;
    QList<QHostAddress> addresses_;
    // The servers asked for this query, by name and by the address connected to.
    int asked_ = 0;
    QList<std::pair<QString, quint16>> askedNames_;
    QList<std::pair<QHostAddress, quint16>> askedAddresses_;
    bool busy_ = false;
    // Counts the stops, so that a step queued for a query that has ended is dropped.
    quint64 generation_ = 0;
    bool connected_ = false;
    // The line "--- server ---" of the referral in use is out.
    bool announced_ = false;
    // A second handle on the connection, to tell a reset from the server's close after Qt
    // has let the socket go.
    FileDescriptor watch_;
    qsizetype received_ = 0;
    AnswerDecoder decoder_;
    // The output of the query so far, and where the answer of the server in use begins in it.
    QString output_;
    qsizetype answerStart_ = 0;
};

} // namespace velmora::whois
