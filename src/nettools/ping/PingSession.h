#pragma once

#include "platform/IcmpEcho.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace velmora::ping {

// One Ping or Trace on an open echo handle, driven by the event loop: each request waits for
// its reply or its timeout without blocking. The handle is closed when the work ends or the
// session is destroyed, which stops it at once.
class PingSession final : public QObject {
    Q_OBJECT
public:
    PingSession(std::unique_ptr<IcmpEcho> echo, QObject* parent = nullptr);
    ~PingSession() override;

    // `count` requests to `destination`, one after the other.
    void startPing(quint32 destination, const QByteArray& data, int ttl, int count);
    // One probe per TTL from 1 up, until the destination itself answers or TTL 255 is passed;
    // a TTL that stays silent for three probes is listed as "*".
    void startTrace(quint32 destination, const QByteArray& data);

    bool running() const { return echo_ != nullptr; }
    // How long each request waits for its reply (the window's 2700 ms unless set).
    void setEchoTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

Q_SIGNALS:
    // Text to append to the output, CR LF line ends included.
    void output(const QString& text);
    // The work has ended and the handle is closed; emitted once, as the session's last act.
    void finished();

private:
    void sendNext();
    void onPingReply(const EchoReply& reply);
    void onTraceReply(const EchoReply& reply);
    void finish();

    std::unique_ptr<IcmpEcho> echo_;
    quint32 destination_ = 0;
    QByteArray data_;
    bool tracing_ = false;
    int ttl_ = 0;
    int remaining_ = 0;
    int silentProbes_ = 0;
    int timeoutMs_;
};

} // namespace velmora::ping
