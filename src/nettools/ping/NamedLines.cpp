/*
 * Puts out lines in the order they were added, although some wait for a host name. A line goes
 * straight out when nothing is held and its name is known or not needed; otherwise it joins a
 * queue. An arriving name, the timer or a flush then releases lines from the front until one must
 * still wait.
 */
#include "nettools/ping/NamedLines.h"

#include "nettools/ping/PingRules.h"

#include <QHostInfo>
#include <algorithm>

namespace velmora::ping {

void lookUpHostName(const QHostAddress& address, QObject* context,
                    std::function<void(const QString& name)> done) {
    const QString text = address.toString();
    // Given an address, the lookup asks for its name; without one it gives back the address.
    QHostInfo::lookupHost(text, context, [text, done = std::move(done)](const QHostInfo& info) {
        const QString name = info.hostName();
        // Getting the address back as the name means that none was found, which is reported as an
        // empty name.
        done(info.error() == QHostInfo::NoError && name != text ? name : QString());
    });
}

NamedLines::NamedLines(QObject* parent)
    : QObject(parent) {
    clock_.start();
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { release(false); });
}

void NamedLines::setLookup(NameLookup lookup, int limitMs) {
    lookup_ = std::move(lookup);
    limitMs_ = limitMs;
}

void NamedLines::add(const QString& text) {
    if (held_.empty()) {
        Q_EMIT output(text);
        return;
    }
    // A plain line queues behind the held ones to keep the order; its empty key marks it as
    // needing no name.
    held_.push_back(Line{[text](const QString&) { return text; }, QString(), 0});
}

void NamedLines::add(const QHostAddress& address, Compose compose) {
    if (!lookup_ || address.isNull() || address == QHostAddress::AnyIPv4 ||
        address == QHostAddress::AnyIPv6) {
        add(compose(QString()));
        return;
    }
    const QString key = addressText(address);
    const auto known = names_.constFind(key);
    // Even a known name must not let this line overtake those already held.
    if (known != names_.constEnd() && known->has_value() && held_.empty()) {
        Q_EMIT output(compose(**known));
        return;
    }
    held_.push_back(Line{std::move(compose), key, clock_.elapsed() + limitMs_});
    if (known == names_.constEnd()) {
        // The empty entry marks the lookup as under way, so more lines for this address start no
        // second one. It goes in first, so that a lookup answering at once is not overwritten.
        names_.insert(key, std::nullopt);
        lookup_(address, this, [this, key](const QString& name) { nameArrived(key, name); });
    }
    if (held_.size() == 1)
        release(false);
}

void NamedLines::flush() {
    release(true);
}

void NamedLines::nameArrived(const QString& key, const QString& name) {
    // Kept even when its line has already gone out without it, for later lines with the same
    // address.
    names_.insert(key, name);
    release(false);
}

void NamedLines::release(bool all) {
    const bool wasHolding = !held_.empty();
    while (!held_.empty()) {
        const Line& head = held_.front();
        const std::optional<QString> name = head.key.isEmpty() ? QString() : names_.value(head.key);
        // Only the front line sets the timer: due at 1500 with the clock at 1200, it waits 300 ms.
        // Past its time it goes out with an empty name.
        if (!all && !name && head.dueMs > clock_.elapsed()) {
            limit_.start(int(head.dueMs - clock_.elapsed()));
            return;
        }
        const QString text = head.compose(name.value_or(QString()));
        // Removed before the signal, so a slot that adds a line finds the queue up to date; the
        // text was composed first because head refers into the queue.
        held_.pop_front();
        Q_EMIT output(text);
    }
    limit_.stop();
    if (wasHolding)
        Q_EMIT drained();
}

} // namespace velmora::ping
