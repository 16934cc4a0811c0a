#pragma once

#include "platform/IcmpEcho.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <functional>
#include <memory>

namespace velmora::test {

// An echo service that answers from a script: known hosts resolve, the rest do not; each
// request takes the next scripted reply (a timeout when none is left) from the event loop,
// or, when `answer` is set, the reply it gives for the request.
class FakeIcmpService final : public IcmpService {
public:
    QHash<QString, QHostAddress> hosts;
    QQueue<EchoReply> replies;
    std::function<EchoReply(const EchoRequest&)> answer;
    // When set, requests are never answered (a host that holds the command).
    bool silent = false;
    // When not empty, open() fails with this reason.
    QString openFailure;

    QStringList lookups;
    QList<EchoRequest> requests;
    QList<QAbstractSocket::NetworkLayerProtocol> openedFamilies;
    int openHandles = 0;
    int opened = 0;

    void resolve(const QString& host, QObject* context,
                 std::function<void(const HostLookup&)> done) override {
        lookups.append(host);
        HostLookup lookup{false, {}, resolvererror::HostNotFound};
        if (hosts.contains(host))
            lookup = HostLookup{true, hosts.value(host), 0};
        QTimer::singleShot(0, context, [done = std::move(done), lookup] { done(lookup); });
    }

    std::unique_ptr<IcmpEcho> open(QAbstractSocket::NetworkLayerProtocol family,
                                   QString* why) override {
        if (!openFailure.isEmpty()) {
            if (why != nullptr)
                *why = openFailure;
            return nullptr;
        }
        ++opened;
        openedFamilies.append(family);
        return std::make_unique<Echo>(*this);
    }

    static EchoReply reply(const QHostAddress& address, quint32 status, quint32 rtt = 0,
                           quint16 size = 0, quint8 ttl = 0) {
        EchoReply r;
        r.replied = true;
        r.address = address;
        r.status = status;
        r.roundTripMs = rtt;
        r.roundTripUs = qint64(rtt) * 1000;
        r.dataSize = size;
        r.ttl = ttl;
        return r;
    }

private:
    class Echo final : public IcmpEcho {
    public:
        explicit Echo(FakeIcmpService& service)
            : service_(service) {
            ++service_.openHandles;
        }
        ~Echo() override { --service_.openHandles; }

        void send(const EchoRequest& request, std::function<void(const EchoReply&)> done) override {
            service_.requests.append(request);
            if (service_.silent)
                return;
            EchoReply reply;
            if (service_.answer)
                reply = service_.answer(request);
            else if (!service_.replies.isEmpty())
                reply = service_.replies.dequeue();
            QTimer::singleShot(0, &context_, [done = std::move(done), reply] { done(reply); });
        }

    private:
        FakeIcmpService& service_;
        // Receiver of the scheduled answers: closing the handle drops them.
        QObject context_;
    };
};

} // namespace velmora::test
