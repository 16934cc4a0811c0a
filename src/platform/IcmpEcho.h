#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QObject;

namespace velmora {

// Status numbers of an echo result, as the Windows ICMP service numbers them.
namespace icmpstatus {
inline constexpr quint32 Success = 0;
inline constexpr quint32 DestNetUnreachable = 11002;
inline constexpr quint32 DestHostUnreachable = 11003;
inline constexpr quint32 DestProtocolUnreachable = 11004;
inline constexpr quint32 DestPortUnreachable = 11005;
inline constexpr quint32 PacketTooBig = 11009;
inline constexpr quint32 BadRoute = 11012;
inline constexpr quint32 TtlExpiredInTransit = 11013;
inline constexpr quint32 TtlExpiredReassembly = 11014;
inline constexpr quint32 ParameterProblem = 11015;
inline constexpr quint32 SourceQuench = 11016;
inline constexpr quint32 GeneralFailure = 11050;
} // namespace icmpstatus

// Resolver error numbers, as WinSock numbers them.
namespace resolvererror {
inline constexpr int HostNotFound = 11001;
inline constexpr int TryAgain = 11002;
inline constexpr int NoData = 11004;
} // namespace resolvererror

struct EchoRequest {
    // An IPv4 or IPv6 address, of the family the handle was opened for.
    QHostAddress destination;
    QByteArray data;
    int ttl = 64;
    int timeoutMs = 2700;
};

struct EchoReply {
    // False when nothing came back within the timeout; the other fields are then unset.
    bool replied = false;
    // The echoing host, or the router that reported an error; the unspecified address (0.0.0.0
    // or ::) when the request never left.
    QHostAddress address;
    quint32 status = icmpstatus::Success;
    // Whole milliseconds, cut toward zero; roundTripUs is the same time in microseconds.
    quint32 roundTripMs = 0;
    qint64 roundTripUs = 0;
    // Bytes of data the reply carried back.
    quint16 dataSize = 0;
    // TTL (over IPv6, the hop limit) of the reply packet.
    quint8 ttl = 0;
};

struct HostLookup {
    bool ok = false;
    QHostAddress address; // the first IPv4 address, else the first IPv6 one
    int error = 0;        // one of resolvererror when not ok
};

// An open ICMP echo handle of one address family. Several requests may wait at once, each with
// a sequence number of its own. Closing is destroying it; that also drops the requests still
// waiting, whose callbacks then never run.
class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;

    // Sends one echo request. `done` runs exactly once, always later from the event loop: with
    // the reply, or with replied = false when the timeout passed.
    virtual void send(const EchoRequest& request, std::function<void(const EchoReply&)> done) = 0;
};

// The system's resolver and ICMP echo service.
class IcmpService {
public:
    virtual ~IcmpService() = default;

    // Resolves a host name or a numeric address without blocking, IPv4 first; `done` runs
    // later on `context`'s thread, and never when `context` is gone by then.
    virtual void resolve(const QString& host, QObject* context,
                         std::function<void(const HostLookup&)> done) = 0;

    // Opens an echo handle for IPv4 or IPv6 destinations; on failure nullptr, and `why` (when
    // given) says why.
    virtual std::unique_ptr<IcmpEcho> open(QAbstractSocket::NetworkLayerProtocol family,
                                           QString* why) = 0;
};

} // namespace velmora
