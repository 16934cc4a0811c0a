#include "nettools/ping/PingSession.h"

#include "nettools/ping/PingRules.h"

namespace velmora::ping {

PingSession::PingSession(std::unique_ptr<IcmpEcho> echo, QObject* parent)
    : QObject(parent)
    , echo_(std::move(echo))
    , timeoutMs_(EchoTimeoutMs) {}

PingSession::~PingSession() = default;

void PingSession::startPing(quint32 destination, const QByteArray& data, int ttl, int count) {
    destination_ = destination;
    data_ = data;
    tracing_ = false;
    ttl_ = ttl;
    remaining_ = count;
    sendNext();
}

void PingSession::startTrace(quint32 destination, const QByteArray& data) {
    destination_ = destination;
    data_ = data;
    tracing_ = true;
    ttl_ = 1;
    silentProbes_ = 0;
    sendNext();
}

void PingSession::sendNext() {
    if (!echo_)
        return;
    if ((!tracing_ && remaining_ <= 0) || (tracing_ && ttl_ > LastTraceTtl)) {
        finish();
        return;
    }
    EchoRequest request;
    request.destination = destination_;
    request.data = data_;
    request.ttl = ttl_;
    request.timeoutMs = timeoutMs_;
    echo_->send(request, [this](const EchoReply& reply) {
        if (tracing_)
            onTraceReply(reply);
        else
            onPingReply(reply);
    });
}

void PingSession::onPingReply(const EchoReply& reply) {
    --remaining_;
    Q_EMIT output(reply.replied ? replyLine(reply) : timeoutLine());
    sendNext();
}

void PingSession::onTraceReply(const EchoReply& reply) {
    if (!reply.replied) {
        if (++silentProbes_ < ProbesPerSilentHop) {
            sendNext();
            return;
        }
        Q_EMIT output(hopLine(ttl_, QStringLiteral("*")));
    } else {
        const QString from = dotted(reply.address);
        Q_EMIT output(hopLine(ttl_, from));
        if (reply.address == destination_) {
            Q_EMIT output(traceCompletedLines());
            finish();
            return;
        }
    }
    silentProbes_ = 0;
    ++ttl_;
    sendNext();
}

void PingSession::finish() {
    // Called from the handle's own callback: the handle allows being closed there.
    echo_.reset();
    Q_EMIT finished();
}

} // namespace velmora::ping
