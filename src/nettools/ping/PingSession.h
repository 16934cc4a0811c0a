#pragma once

#include "nettools/ping/NamedLines.h"
#include "nettools/ping/PingRules.h"
#include "platform/IcmpEcho.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>

namespace velmora::ping {

// One Ping or Trace on an open echo handle, driven by the event loop: each request waits for
// its reply or its timeout without blocking. The handle is closed when the work ends or the
// session is stopped or destroyed.
class PingSession final : public QObject {
    Q_OBJECT
public:
    PingSession(std::unique_ptr<IcmpEcho> echo, QObject* parent = nullptr);
    ~PingSession() override;

    // Adds the name of each replying address to its line, looked up with `lookup`; a line
    // waits at most `limitMs` for its name. Call before starting.
    void setNameLookup(NameLookup lookup, int limitMs);
    // Sends the probes of one TTL one after the other instead of together (for comparison).
    void setSequentialProbes(bool sequential) { sequential_ = sequential; }

    // `count` requests to `destination`, one after the other, then the statistics.
    void startPing(const QHostAddress& destination, const QByteArray& data, int ttl, int count);
    // Probes per TTL from 1 up, until the destination itself answers or TTL 255 is passed. The
    // three probes of a TTL go out together; the hop is listed by the first answer, or as "*"
    // when all three time out.
    void startTrace(const QHostAddress& destination, const QByteArray& data);

    // Ends the work now: the lines held for names go out as they are, a Ping that sent a
    // request writes its statistics, and the handle is closed. Emits no finished().
    void stop();

    bool running() const { return echo_ != nullptr; }
    // How long each request waits for its reply (the window's 2700 ms unless set).
    void setEchoTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

Q_SIGNALS:
    // Text to append to the output, CR LF line ends included.
    void output(const QString& text);
    // The work has ended, its last line is out and the handle is closed; emitted once, as the
    // session's last act.
    void finished();

private:
    // The echo request for the destination, data and TTL in use.
    EchoRequest nextRequest() const;
    void sendNextPing();
    void onPingReply(const EchoReply& reply);
    void sendProbes();
    void sendProbe();
    void onProbeReply(quint64 round, const EchoReply& reply);
    void nextHop();
    void finish();
    void closeHandle();

    std::unique_ptr<IcmpEcho> echo_;
    NamedLines lines_;
    QHostAddress destination_;
    QByteArray data_;
    bool tracing_ = false;
    bool sequential_ = false;
    int ttl_ = 0;
    int remaining_ = 0;
    PingStatistics statistics_;
    // Counts the TTLs probed, so that the late answers of a TTL already listed are dropped.
    quint64 round_ = 0;
    int probesSent_ = 0;
    int silentProbes_ = 0;
    int timeoutMs_;
};

} // namespace velmora::ping
