/*
 * Runs a ping or a trace as a chain of callbacks: each echo result writes its line and sends the
 * next request, until the count is used up or the destination answers. Lines pass through the
 * NamedLines member, which may hold them back for names, so the end of the probing and the end of
 * the output can fall apart. An open echo_ is what marks the session as running, and round_ tells
 * current probe answers from outdated ones. A session serves one start, since ending closes the
 * handle for good.
 */
#include "nettools/ping/PingSession.h"

namespace velmora::ping {

PingSession::PingSession(std::unique_ptr<IcmpEcho> echo, QObject* parent)
    : QObject(parent)
    , echo_(std::move(echo))
    , timeoutMs_(EchoTimeoutMs) {
    connect(&lines_, &NamedLines::output, this, &PingSession::output);
}

PingSession::~PingSession() = default;

void PingSession::setNameLookup(NameLookup lookup, int limitMs) {
    lines_.setLookup(std::move(lookup), limitMs);
}

void PingSession::startPing(const QHostAddress& destination, const QByteArray& data, int ttl,
                            int count) {
    destination_ = destination;
    data_ = data;
    tracing_ = false;
    ttl_ = ttl;
    remaining_ = count;
    statistics_ = PingStatistics{};
    sendNextPing();
}

void PingSession::startTrace(const QHostAddress& destination, const QByteArray& data) {
    destination_ = destination;
    data_ = data;
    tracing_ = true;
    ttl_ = 1;
    sendProbes();
}

void PingSession::stop() {
    // Flushing may empty the queue and emit drained(), which after finish() would be passed on as
    // finished().
    disconnect(&lines_, &NamedLines::drained, this, &PingSession::finished);
    // Read before closeHandle(), which makes running() false.
    const bool wasRunning = running();
    closeHandle();
    lines_.flush();
    // A request still unanswered counts as lost here. A ping that ended by itself is no longer
    // running, so its statistics are not written twice.
    if (wasRunning && !tracing_ && statistics_.sent > 0)
        lines_.add(statisticsLines(addressText(destination_), statistics_));
}

EchoRequest PingSession::nextRequest() const {
    EchoRequest request;
    request.destination = destination_;
    request.data = data_;
    request.ttl = ttl_;
    request.timeoutMs = timeoutMs_;
    return request;
}

void PingSession::sendNextPing() {
    // A line can go out at once, and a receiver of output() may call stop() from there; the handle
    // is then gone when control comes back here.
    if (!echo_)
        return;
    if (remaining_ <= 0) {
        lines_.add(statisticsLines(addressText(destination_), statistics_));
        finish();
        return;
    }
    ++statistics_.sent;
    echo_->send(nextRequest(), [this](const EchoReply& reply) { onPingReply(reply); });
}

void PingSession::onPingReply(const EchoReply& reply) {
    // Timeouts use up the count as well.
    --remaining_;
    statistics_.add(reply);
    if (reply.replied)
        lines_.add(reply.address, [reply](const QString& name) { return replyLine(reply, name); });
    else
        lines_.add(timeoutLine());
    sendNextPing();
}

void PingSession::sendProbes() {
    if (!echo_)
        return;
    if (ttl_ > LastTraceTtl) {
        finish();
        return;
    }
    // With three probes out, the first answer moves on to the next TTL; the other two still carry
    // the old round and are dropped.
    ++round_;
    probesSent_ = 0;
    silentProbes_ = 0;
    const int together = sequential_ ? 1 : ProbesPerSilentHop;
    for (int i = 0; i < together; ++i)
        sendProbe();
}

void PingSession::sendProbe() {
    ++probesSent_;
    echo_->send(nextRequest(),
                [this, round = round_](const EchoReply& reply) { onProbeReply(round, reply); });
}

void PingSession::onProbeReply(quint64 round, const EchoReply& reply) {
    if (round != round_)
        return;
    const int ttl = ttl_;
    if (!reply.replied) {
        // Probes sent together have already brought probesSent_ to 3, so this only waits for the
        // rest; in sequential mode each timeout sends the next probe.
        if (++silentProbes_ < ProbesPerSilentHop) {
            if (probesSent_ < ProbesPerSilentHop)
                sendProbe();
            return;
        }
        lines_.add(hopLine(ttl, QStringLiteral("*")));
        nextHop();
        return;
    }
    // The TTL is copied because ttl_ has moved on by the time a name arrives.
    lines_.add(reply.address, [ttl, address = addressText(reply.address)](const QString& name) {
        return hopLine(ttl, withName(address, name));
    });
    if (sameAddress(reply.address, destination_)) {
        lines_.add(traceCompletedLines());
        finish();
        return;
    }
    nextHop();
}

void PingSession::nextHop() {
    ++ttl_;
    sendProbes();
}

void PingSession::closeHandle() {
    // May run from the handle's own callback: the handle allows being closed there.
    echo_.reset();
    ++round_;
}

void PingSession::finish() {
    closeHandle();
    if (!lines_.holding()) {
        Q_EMIT finished();
        return;
    }
    // The handle is closed already; only the lines waiting for names delay finished().
    connect(&lines_, &NamedLines::drained, this, &PingSession::finished, Qt::SingleShotConnection);
}

} // namespace velmora::ping
