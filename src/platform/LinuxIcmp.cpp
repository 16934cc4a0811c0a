/*
 * Sends ICMP and ICMPv6 echo requests over Linux sockets and matches what comes back to the
 * request that caused it. LinuxIcmpService turns a host name into an address and opens a
 * SocketEcho for one address family, preferring a ping socket to a raw one. SocketEcho::send
 * stores a request under its sequence number once it has left; replies, quoted errors and timeouts
 * then arrive through the event loop and remove it. Callbacks are queued rather than called
 * directly, so a callback may send again or destroy the handle. A handle needs a thread with a
 * running Qt event loop.
 */
#include "platform/LinuxIcmp.h"

#include "platform/FileDescriptor.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <map>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace velmora {

namespace {

// Bounds one turn of the event loop, so a flood of ICMP cannot starve other work. The notifier
// fires again while datagrams remain, so the rest are read on later turns.
constexpr int ReadsPerWakeUp = 64;
constexpr int IcmpHeaderSize = 8;
// The fixed IPv6 header alone, without extension headers.
constexpr int Ipv6HeaderSize = 40;
// Destination Unreachable codes of ICMPv6 that the system headers may not name.
constexpr int Icmp6SourcePolicyFailed = 5;
constexpr int Icmp6RejectRoute = 6;

// ICMP fields are in network byte order: the bytes 0x12 0x34 give 0x1234 on every host.
quint16 readBigEndian16(const unsigned char* p) {
    return static_cast<quint16>((p[0] << 8) | p[1]);
}

// The Internet checksum: the ones' complement of the ones' complement sum of 16-bit words. The
// checksum field must still be zero when this runs. For 08 00 00 00 12 34 00 01 the words add up
// to 0x1a35, so the result is 0xe5ca.
quint16 checksum(const QByteArray& bytes) {
    quint32 sum = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i + 1 < n; i += 2)
        sum += readBigEndian16(p + i);
    // An odd last byte counts as the high half of a word padded with zero: 0xab adds 0xab00.
    if (n % 2 != 0)
        sum += static_cast<quint32>(p[n - 1]) << 8;
    // Carries out of the low 16 bits are added back in until none is left: 0x1fffe becomes 0xfffe
    // + 1 = 0xffff.
    while ((sum >> 16) != 0)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

// The nanosecond part may be negative and is then made up by the seconds: from 10 s 999999000 ns
// to 11 s 1000 ns is 1000000 - 999998 = 2 µs.
qint64 microsBetween(const timespec& from, const timespec& to) {
    const qint64 us = (qint64(to.tv_sec) - qint64(from.tv_sec)) * 1000000 +
                      (qint64(to.tv_nsec) - qint64(from.tv_nsec)) / 1000;
    // Both times come from the wall clock, which can be set back while a request waits; a negative
    // round trip becomes 0.
    return us < 0 ? 0 : us;
}

// CLOCK_REALTIME, because the kernel's SO_TIMESTAMPNS stamps use that clock. Times from a
// monotonic clock could not be subtracted from them.
timespec now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

QString permissionAdvice() {
    return QStringLiteral("No permission to send ICMP: run with CAP_NET_RAW (or as root), or let "
                          "your group use ping sockets through net.ipv4.ping_group_range.");
}

// Maps an errno raised on this host to the numbers used for errors from the network, so callers
// handle one set of statuses. EMSGSIZE, for example, reads as PacketTooBig, just as a router's
// "fragmentation needed" does.
quint32 statusForLocalError(int error) {
    switch (error) {
    case ENETUNREACH:
        return icmpstatus::DestNetUnreachable;
    case EHOSTUNREACH:
        return icmpstatus::DestHostUnreachable;
    case EMSGSIZE:
        return icmpstatus::PacketTooBig;
    default:
        return icmpstatus::GeneralFailure;
    }
}

// Copies the structure out by its family instead of casting the pointer. A family other than these
// two, such as the zeroed storage of an error without an offender, gives a null address.
QHostAddress addressOf(const sockaddr_storage& from) {
    if (from.ss_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, &from, sizeof v4);
        return QHostAddress(ntohl(v4.sin_addr.s_addr));
    }
    if (from.ss_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &from, sizeof v6);
        return QHostAddress(v6.sin6_addr.s6_addr);
    }
    return {};
}

// The interface index an IPv6 address's scope names (by name or number), 0 for an address
// without a scope; nothing when the scope names no interface of this host.
std::optional<uint> scopeInterface(const QHostAddress& address) {
    const QString scope = address.scopeId();
    if (scope.isEmpty())
        return 0U;
    bool numeric = false;
    const uint number = scope.toUInt(&numeric);
    // A numeric scope counts only if an interface with that index exists. Both lookups give 0 for
    // an unknown interface, which the test below turns into nothing.
    const int index =
        numeric ? (QNetworkInterface::interfaceFromIndex(int(number)).isValid() ? int(number) : 0)
                : QNetworkInterface::interfaceIndexFromName(scope);
    if (index <= 0)
        return std::nullopt;
    return uint(index);
}

// Where a request goes: the address with its interface when it is link-local.
std::optional<sockaddr_storage> socketAddress(const QHostAddress& address, bool v6) {
    // Gives nothing when the address is not of the socket's family or its scope is unknown; send()
    // then reports GeneralFailure without trying the socket.
    sockaddr_storage to{};
    if (!v6 && address.protocol() == QAbstractSocket::IPv4Protocol) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(address.toIPv4Address());
        std::memcpy(&to, &v4, sizeof v4);
        return to;
    }
    if (v6 && address.protocol() == QAbstractSocket::IPv6Protocol) {
        sockaddr_in6 v6address{};
        v6address.sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(v6address.sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
        const std::optional<uint> scope = scopeInterface(address);
        // Tests whether there is a value, not whether it is zero: 0 is valid here and leaves the
        // choice of interface to the kernel.
        if (!scope)
            return std::nullopt;
        v6address.sin6_scope_id = *scope;
        std::memcpy(&to, &v6address, sizeof v6address);
        return to;
    }
    return std::nullopt;
}

// The same host, whatever the scope or the form of the address.
bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
    // Both sides are compared as 16 bytes, an IPv4 address in its mapped form (::ffff:a.b.c.d).
    // The scope is left out because an address quoted in a packet carries none.
    const Q_IPV6ADDR x = a.toIPv6Address();
    const Q_IPV6ADDR y = b.toIPv6Address();
    return std::memcmp(x.c, y.c, sizeof x.c) == 0;
}

QHostAddress ipv6At(const unsigned char* p) {
    return QHostAddress(p);
}

QHostAddress ipv4At(const unsigned char* p) {
    return QHostAddress((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) |
                        quint32(p[3]));
}

// One received datagram, with what its control messages said.
struct Datagram {
    QByteArray bytes;
    QHostAddress source;
    // When the kernel received the packet; absent if it was not stamped.
    std::optional<timespec> stamp;
    std::optional<int> ttl;
    // Set only for entries of the error queue, and decides how a ping socket's datagram is read.
    std::optional<sock_extended_err> error;
    QHostAddress offender;
};

// One socket for one address family, with any number of requests waiting on it at once. The socket
// notifier and a single timer drive it, and each waiting request ends in exactly one of answer()
// or expire(), which erase it from pending_.
class SocketEcho final : public IcmpEcho {
public:
    enum class Kind { PingSocket, Raw };

    // id_ and the notifier are built from fd_, not from the moved-from parameter, so fd_ must stay
    // declared before them. Mixing in the descriptor gives handles of one process different ids:
    // process 5000 with descriptor 7 gives 155007, cut to 16 bits as 23935.
    SocketEcho(FileDescriptor fd, Kind kind, bool v6)
        : fd_(std::move(fd))
        , kind_(kind)
        , v6_(v6)
        , id_(static_cast<quint16>(::getpid() * 31 + fd_.get()))
        , notifier_(fd_.get(), QSocketNotifier::Read) {
        timeout_.setSingleShot(true);
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_,
                         [this] { readPending(); });
        QObject::connect(&timeout_, &QTimer::timeout, &timeout_, [this] { expire(); });
    }

    void send(const EchoRequest& request, std::function<void(const EchoReply&)> done) override {
        // A sequence number no waiting request holds (there are never 65536 of them).
        do {
            // Wraps from 65535 to 0. The first request of a handle gets 1.
            ++sequence_;
        } while (pending_.count(sequence_) != 0);

        // Type, code, checksum, id and sequence, the last three as big-endian pairs; code and
        // checksum start as zero. A ping socket's kernel code puts its own id over ours, which is
        // why its answers are matched without checking the id.
        QByteArray packet(IcmpHeaderSize, '\0');
        packet[0] = char(v6_ ? ICMP6_ECHO_REQUEST : ICMP_ECHO);
        packet[4] = char(id_ >> 8);
        packet[5] = char(id_ & 0xff);
        packet[6] = char(sequence_ >> 8);
        packet[7] = char(sequence_ & 0xff);
        packet += request.data;
        // The kernel fills in the checksum of ping sockets and of every ICMPv6 message.
        if (kind_ == Kind::Raw && !v6_) {
            // Computed last, over the finished header and the data, since a later change to the
            // packet would make it wrong.
            const quint16 sum = checksum(packet);
            packet[2] = char(sum >> 8);
            packet[3] = char(sum & 0xff);
        }

        const int ttl = request.ttl;
        const std::optional<sockaddr_storage> to = socketAddress(request.destination, v6_);
        const socklen_t toSize = v6_ ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        timespec sentAt{};
        const auto trySend = [&] {
            // The TTL is a setting of the socket, not of the packet, so it is changed only when
            // this request differs from the one before. ttl_ is updated only after success, so a
            // failed change is tried again next time.
            if (ttl != ttl_) {
                if ((v6_ ? ::setsockopt(fd_.get(), IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl,
                                        sizeof ttl)
                         : ::setsockopt(fd_.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl)) != 0)
                    return false;
                ttl_ = ttl;
            }
            // The round trip starts at the send itself: the reply's end is the kernel's time
            // stamp of its arrival.
            sentAt = now();
            return ::sendto(fd_.get(), packet.constData(), size_t(packet.size()), 0,
                            reinterpret_cast<const sockaddr*>(&*to), toSize) >= 0;
        };
        // The order of the test matters: trySend dereferences `to`, which is empty for an address
        // this socket cannot reach.
        bool sent = to && trySend();
        // A ping socket fails the next send with the ICMP error that came for an earlier
        // request (which stays queued for us to read), and sends nothing: try again. A send
        // that cannot go fails each time.
        for (int again = 0; !sent && to && kind_ == Kind::PingSocket && again < 2; ++again)
            sent = trySend();
        if (!sent) {
            // The request never left: the failure is the answer, from nowhere.
            EchoReply failed;
            // Marked as replied so that the caller sees a status at once instead of waiting for a
            // timeout. errno still belongs to the last attempt made by trySend.
            failed.replied = true;
            failed.address = unspecified();
            failed.status = to ? statusForLocalError(errno) : icmpstatus::GeneralFailure;
            post(std::move(done), failed);
            return;
        }
        // Storing the request after the send loses no reply, because datagrams are read only from
        // the event loop, after this method has returned.
        pending_[sequence_] = Pending{std::move(done), sentAt, QDeadlineTimer(request.timeoutMs),
                                      request.destination};
        armTimeout();
    }

    // Must succeed before the handle is used. On failure it returns false and explains itself in
    // `why`, if given.
    bool configure(QString* why) {
        const int on = 1;
        // The calls are chained with &&, so nothing more is set after the first failure and errno
        // still names its cause when the message is built.
        bool ok = ::setsockopt(fd_.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
        if (v6_) {
            // IPv6 sockets hand over no IP header, so the hop limit can only be had as a control
            // message.
            ok =
                ok && ::setsockopt(fd_.get(), IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on) == 0;
            if (kind_ == Kind::PingSocket) {
                ok = ok && ::setsockopt(fd_.get(), IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on) == 0;
            } else {
                // The filter starts by blocking all types and then lets through the ones
                // takeRaw6Datagram reads. Without it the socket would also wake up for neighbour
                // discovery and other traffic of the host.
                icmp6_filter filter{};
                ICMP6_FILTER_SETBLOCKALL(&filter);
                for (int type : {ICMP6_ECHO_REPLY, ICMP6_DST_UNREACH, ICMP6_PACKET_TOO_BIG,
                                 ICMP6_TIME_EXCEEDED, ICMP6_PARAM_PROB})
                    ICMP6_FILTER_SETPASS(type, &filter);
                ok = ok && ::setsockopt(fd_.get(), IPPROTO_ICMPV6, ICMP6_FILTER, &filter,
                                        sizeof filter) == 0;
            }
        } else if (kind_ == Kind::PingSocket) {
            // IP_RECVERR makes the kernel queue ICMP errors together with the router's address.
            // The TTL is asked for because a ping socket delivers no IP header.
            ok = ok && ::setsockopt(fd_.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0;
            ok = ok && ::setsockopt(fd_.get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0;
        } else {
            // Only echo replies and the errors that may concern an echo request.
            icmp_filter filter{};
            // A set bit blocks its type, hence the complement of the wanted ones. takeRawDatagram
            // checks the type again.
            filter.data =
                ~((1U << ICMP_ECHOREPLY) | (1U << ICMP_DEST_UNREACH) | (1U << ICMP_SOURCE_QUENCH) |
                  (1U << ICMP_TIME_EXCEEDED) | (1U << ICMP_PARAMETERPROB));
            ok = ok && ::setsockopt(fd_.get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
        }
        if (!ok && why != nullptr)
            *why = QStringLiteral("Cannot set up the ICMP socket: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return ok;
    }

private:
    QHostAddress unspecified() const {
        return QHostAddress(v6_ ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4);
    }

    // What a request leaves behind until it is answered. The send time is kept for the round trip,
    // and the destination to check the errors of raw sockets.
    struct Pending {
        std::function<void(const EchoReply&)> done;
        timespec sentAt{};
        QDeadlineTimer deadline;
        QHostAddress destination;
    };

    // Runs a callback from the event loop, so that it may destroy this handle; closing the
    // handle drops the callbacks not yet run.
    void post(std::function<void(const EchoReply&)> done, const EchoReply& reply) {
        QMetaObject::invokeMethod(
            &context_, [done = std::move(done), reply] { done(reply); }, Qt::QueuedConnection);
    }

    // One timer serves all requests and is set for the earliest deadline: with 300 ms and 1000 ms
    // left it runs for 300 ms. It must be called after each change to pending_.
    void armTimeout() {
        if (pending_.empty()) {
            timeout_.stop();
            return;
        }
        qint64 soonest = std::numeric_limits<qint64>::max();
        for (const auto& [sequence, waiting] : pending_)
            soonest = std::min(soonest, waiting.deadline.remainingTime());
        // A deadline already passed gives 0, which fires on the next turn of the event loop.
        timeout_.start(int(std::clamp<qint64>(soonest, 0, std::numeric_limits<int>::max())));
    }

    // Answers each overdue request with a default EchoReply. If the timer fires a little early
    // nothing has expired, and arming it again waits for the remainder.
    void expire() {
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.deadline.hasExpired()) {
                post(std::move(it->second.done), EchoReply{});
                // erase() returns the next entry; advancing the erased iterator would be
                // undefined.
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        armTimeout();
    }

    // Reads one datagram, from the error queue with MSG_ERRQUEUE or from the ordinary queue with
    // 0. It never blocks, and an empty queue and a failed read both give nothing.
    std::optional<Datagram> receive(int flags) {
        unsigned char buffer[2048];
        // The CMSG macros read headers in place, so the buffer needs the alignment of cmsghdr.
        alignas(cmsghdr) unsigned char control[512];
        sockaddr_storage from{};
        iovec io{buffer, sizeof buffer};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_.get(), &msg, flags | MSG_DONTWAIT);
        if (n < 0)
            return std::nullopt;

        Datagram d;
        d.bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(n));
        d.source = addressOf(from);
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t{};
                // Control data is copied out because CMSG_DATA does not promise the alignment of
                // the type it holds.
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                d.stamp = t;
            } else if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) ||
                       (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT)) {
                int ttl = 0;
                std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
                d.ttl = ttl;
            } else if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
                       (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
                sock_extended_err e{};
                std::memcpy(&e, CMSG_DATA(c), sizeof e);
                d.error = e;
                sockaddr_storage offender{};
                // The offender's address follows the error structure, and what is left of the
                // message is its size: 16 bytes for a sockaddr_in. The copy is limited to that,
                // and the rest of the storage stays zero.
                const size_t room = c->cmsg_len - CMSG_LEN(sizeof e);
                std::memcpy(&offender, CMSG_DATA(c) + sizeof e, std::min(room, sizeof offender));
                d.offender = addressOf(offender);
            }
        }
        return d;
    }

    void readPending() {
        // Each pass handles one datagram. A ping socket's error queue comes first, and the
        // ordinary queue is read only once that is empty; the loop ends when neither has anything.
        for (int i = 0; i < ReadsPerWakeUp; ++i) {
            std::optional<Datagram> d;
            if (kind_ == Kind::PingSocket)
                d = receive(MSG_ERRQUEUE);
            if (!d)
                d = receive(0);
            if (!d)
                return;
            if (kind_ == Kind::PingSocket)
                takePingSocketDatagram(*d);
            else if (v6_)
                takeRaw6Datagram(*d);
            else
                takeRawDatagram(*d);
        }
    }

    // The request an ICMP header answers: by its sequence number, and by its id where the
    // socket sees the messages of other programs too.
    Pending* requestOf(const unsigned char* icmp, qsizetype size, bool checkId) {
        // The size is checked first, because the id and sequence lie in bytes 4 to 7. A late or
        // repeated reply finds no entry and is dropped.
        if (size < IcmpHeaderSize || (checkId && readBigEndian16(icmp + 4) != id_))
            return nullptr;
        const auto it = pending_.find(readBigEndian16(icmp + 6));
        return it == pending_.end() ? nullptr : &it->second;
    }

    // The kernel gives a ping socket only its own replies, without the IP header; errors
    // come on the error queue with the offending router's address.
    void takePingSocketDatagram(const Datagram& d) {
        const auto* p = reinterpret_cast<const unsigned char*>(d.bytes.constData());
        const qsizetype size = d.bytes.size();
        const int request = v6_ ? ICMP6_ECHO_REQUEST : ICMP_ECHO;
        const int echoReply = v6_ ? ICMP6_ECHO_REPLY : ICMP_ECHOREPLY;
        EchoReply reply;
        reply.replied = true;
        if (d.error) {
            // An entry of the error queue carries the packet that failed, so its type must be that
            // of our request, not of a reply.
            if (size < IcmpHeaderSize || p[0] != request)
                return;
            if (d.error->ee_origin == SO_EE_ORIGIN_ICMP) {
                reply.address = d.offender;
                reply.status = statusForIcmpError(d.error->ee_type, d.error->ee_code);
            } else if (d.error->ee_origin == SO_EE_ORIGIN_ICMP6) {
                reply.address = d.offender;
                reply.status = statusForIcmp6Error(d.error->ee_type, d.error->ee_code);
            } else {
                // The error arose on this host, so no router is named and errno is all there is to
                // go by.
                reply.address = unspecified();
                reply.status = statusForLocalError(int(d.error->ee_errno));
            }
            answer(p, size, false, reply, d);
            return;
        }
        if (size < IcmpHeaderSize || p[0] != echoReply)
            return;
        reply.address = d.source;
        reply.dataSize = static_cast<quint16>(size - IcmpHeaderSize);
        reply.ttl = static_cast<quint8>(d.ttl.value_or(0));
        answer(p, size, false, reply, d);
    }

    // A raw socket sees every ICMP message to this host with its IP header: ours are the
    // replies with our id and sequence, and the errors that quote our request.
    void takeRawDatagram(const Datagram& d) {
        const auto* p = reinterpret_cast<const unsigned char*>(d.bytes.constData());
        const qsizetype size = d.bytes.size();
        if (size < 20)
            return;
        // The low four bits of the first byte give the header length in 32-bit words: 0x45 means 5
        // * 4 = 20 bytes, so the ICMP header starts at byte 20 and the datagram needs at least 28.
        const qsizetype headerSize = (p[0] & 0x0f) * 4;
        if (size < headerSize + IcmpHeaderSize)
            return;
        const unsigned char* icmp = p + headerSize;
        const qsizetype icmpSize = size - headerSize;
        EchoReply reply;
        reply.replied = true;
        reply.address = d.source;
        // Byte 8 of the IPv4 header is the TTL the packet arrived with.
        reply.ttl = p[8];
        if (icmp[0] == ICMP_ECHOREPLY) {
            reply.dataSize = static_cast<quint16>(icmpSize - IcmpHeaderSize);
            answer(icmp, icmpSize, true, reply, d);
            return;
        }
        if (icmp[0] != ICMP_DEST_UNREACH && icmp[0] != ICMP_SOURCE_QUENCH &&
            icmp[0] != ICMP_TIME_EXCEEDED && icmp[0] != ICMP_PARAMETERPROB)
            return;
        // The quoted request: its IP header, then at least the first 8 bytes of its ICMP.
        const unsigned char* inner = icmp + IcmpHeaderSize;
        const qsizetype innerSize = icmpSize - IcmpHeaderSize;
        if (innerSize < 20)
            return;
        const qsizetype innerHeaderSize = (inner[0] & 0x0f) * 4;
        // Byte 9 of the quoted header is the protocol. The length test comes first, so that type,
        // id and sequence can be read from the quote.
        if (innerSize < innerHeaderSize + IcmpHeaderSize || inner[9] != IPPROTO_ICMP)
            return;
        const unsigned char* quoted = inner + innerHeaderSize;
        if (quoted[0] != ICMP_ECHO)
            return;
        reply.status = statusForIcmpError(icmp[0], icmp[1]);
        // The id and sequence are taken from the quoted request, not from the error around it,
        // whose bytes 4 to 7 mean something else. Byte 16 of the quoted header starts the
        // destination address.
        answer(quoted, innerSize - innerHeaderSize, true, reply, d, ipv4At(inner + 16));
    }

    // A raw ICMPv6 socket gets the messages without the IPv6 header; the hop limit comes as
    // a control message. Errors quote the IPv6 header of our request and its ICMPv6 header.
    void takeRaw6Datagram(const Datagram& d) {
        const auto* icmp = reinterpret_cast<const unsigned char*>(d.bytes.constData());
        const qsizetype icmpSize = d.bytes.size();
        if (icmpSize < IcmpHeaderSize)
            return;
        EchoReply reply;
        reply.replied = true;
        reply.address = d.source;
        reply.ttl = static_cast<quint8>(d.ttl.value_or(0));
        if (icmp[0] == ICMP6_ECHO_REPLY) {
            reply.dataSize = static_cast<quint16>(icmpSize - IcmpHeaderSize);
            answer(icmp, icmpSize, true, reply, d);
            return;
        }
        if (icmp[0] != ICMP6_DST_UNREACH && icmp[0] != ICMP6_PACKET_TOO_BIG &&
            icmp[0] != ICMP6_TIME_EXCEEDED && icmp[0] != ICMP6_PARAM_PROB)
            return;
        const unsigned char* inner = icmp + IcmpHeaderSize;
        const qsizetype innerSize = icmpSize - IcmpHeaderSize;
        // Byte 6 is the next header. It must be ICMPv6 itself, so a quote with extension headers
        // in between is ignored.
        if (innerSize < Ipv6HeaderSize + IcmpHeaderSize || inner[6] != IPPROTO_ICMPV6)
            return;
        const unsigned char* quoted = inner + Ipv6HeaderSize;
        if (quoted[0] != ICMP6_ECHO_REQUEST)
            return;
        reply.status = statusForIcmp6Error(icmp[0], icmp[1]);
        // The destination address starts at byte 24 of the IPv6 header.
        answer(quoted, innerSize - Ipv6HeaderSize, true, reply, d, ipv6At(inner + 24));
    }

    // Answers the waiting request whose echo header is `icmp`; an error is taken only when
    // the request it quotes went to that request's destination.
    void answer(const unsigned char* icmp, qsizetype size, bool checkId, EchoReply reply,
                const Datagram& d, const QHostAddress& quotedDestination = {}) {
        // Points into pending_ and is valid only until the erase below, so everything needed from
        // the request is taken before that.
        Pending* request = requestOf(icmp, size, checkId);
        if (request == nullptr)
            return;
        if (!quotedDestination.isNull() && !sameAddress(quotedDestination, request->destination))
            return;
        // The kernel's stamp leaves out the time the datagram waited for the event loop. Without
        // one, the current time is used and the round trip includes that wait.
        reply.roundTripUs = microsBetween(request->sentAt, d.stamp.value_or(now()));
        // Whole milliseconds, rounded down: 1999 µs gives 1.
        reply.roundTripMs = static_cast<quint32>(reply.roundTripUs / 1000);
        post(std::move(request->done), reply);
        pending_.erase(readBigEndian16(icmp + 6));
        armTimeout();
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // notifier stops watching before the descriptor is closed.
    FileDescriptor fd_;
    Kind kind_;
    bool v6_;
    quint16 id_;
    quint16 sequence_ = 0;
    // The TTL the socket sends with now (-1: the system's default).
    int ttl_ = -1;
    std::map<quint16, Pending> pending_;
    QSocketNotifier notifier_;
    QTimer timeout_;
    // The receiver of the queued callbacks. Being last it is destroyed first, which drops those
    // still waiting.
    QObject context_;
};

} // namespace

// Used both for errors from the error queue and for those parsed from raw packets, so the two
// kinds of socket report the same status.
quint32 statusForIcmpError(int type, int code) {
    switch (type) {
    case ICMP_TIME_EXCEEDED:
        return code == ICMP_EXC_FRAGTIME ? icmpstatus::TtlExpiredReassembly
                                         : icmpstatus::TtlExpiredInTransit;
    case ICMP_DEST_UNREACH:
        switch (code) {
        case ICMP_NET_UNREACH:
        case ICMP_NET_UNKNOWN:
        case ICMP_NET_ANO:
        case ICMP_NET_UNR_TOS:
            return icmpstatus::DestNetUnreachable;
        case ICMP_PROT_UNREACH:
            return icmpstatus::DestProtocolUnreachable;
        case ICMP_PORT_UNREACH:
            return icmpstatus::DestPortUnreachable;
        case ICMP_FRAG_NEEDED:
            return icmpstatus::PacketTooBig;
        case ICMP_SR_FAILED:
            return icmpstatus::BadRoute;
        // Host unreachable and every code not named above, such as 13 (administratively
        // prohibited).
        default:
            return icmpstatus::DestHostUnreachable;
        }
    case ICMP_PARAMETERPROB:
        return icmpstatus::ParameterProblem;
    case ICMP_SOURCE_QUENCH:
        return icmpstatus::SourceQuench;
    default:
        return icmpstatus::GeneralFailure;
    }
}

quint32 statusForIcmp6Error(int type, int code) {
    switch (type) {
    case ICMP6_TIME_EXCEEDED:
        return code == ICMP6_TIME_EXCEED_REASSEMBLY ? icmpstatus::TtlExpiredReassembly
                                                    : icmpstatus::TtlExpiredInTransit;
    case ICMP6_DST_UNREACH:
        switch (code) {
        case ICMP6_DST_UNREACH_NOROUTE:
        case Icmp6RejectRoute:
            return icmpstatus::DestNetUnreachable;
        case ICMP6_DST_UNREACH_NOPORT:
            return icmpstatus::DestPortUnreachable;
        case ICMP6_DST_UNREACH_ADMIN:
        case ICMP6_DST_UNREACH_BEYONDSCOPE:
        case ICMP6_DST_UNREACH_ADDR:
        case Icmp6SourcePolicyFailed:
        default:
            return icmpstatus::DestHostUnreachable;
        }
    case ICMP6_PACKET_TOO_BIG:
        return icmpstatus::PacketTooBig;
    case ICMP6_PARAM_PROB:
        // An unrecognized next header means that the target does not speak the protocol, which
        // IPv4 reports as protocol unreachable.
        return code == ICMP6_PARAMPROB_NEXTHEADER ? icmpstatus::DestProtocolUnreachable
                                                  : icmpstatus::ParameterProblem;
    default:
        return icmpstatus::GeneralFailure;
    }
}

LinuxIcmpService::LinuxIcmpService()
    : stampKeeper_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    // The kernel stamps arriving packets only while some socket asks for it, and it starts
    // doing so a moment after the first one asks: a socket that asks from the start keeps the
    // stamps of every handle's first replies.
    const int on = 1;
    // A failure is not reported, since this socket only improves timing: answer() falls back to
    // the current time when a stamp is missing.
    if (stampKeeper_.valid())
        ::setsockopt(stampKeeper_.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

void LinuxIcmpService::resolve(const QString& host, QObject* context,
                               std::function<void(const HostLookup&)> done) {
    // A numeric address needs no resolver (which would look up its name in the DNS).
    std::optional<QHostAddress> numeric;
    // inet_aton also takes short forms, so "127.1" is 127.0.0.1. Text with a space is kept from
    // it, because it may accept an address followed by a space and other words.
    in_addr v4{};
    const QByteArray text = host.toLatin1();
    if (!text.contains(' ') && ::inet_aton(text.constData(), &v4) != 0)
        numeric = QHostAddress(ntohl(v4.s_addr));
    else if (host.contains(u':') && QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol)
        numeric = QHostAddress(host);
    if (numeric) {
        // A scope that names no interface of this host is no address, as the resolver has it.
        const HostLookup lookup = scopeInterface(*numeric)
                                      ? HostLookup{true, *numeric, 0}
                                      : HostLookup{false, {}, resolvererror::HostNotFound};
        // Delivered through the event loop like a real lookup, so `done` never runs before
        // resolve() returns, and not at all once `context` is gone.
        QTimer::singleShot(0, context, [done = std::move(done), lookup] { done(lookup); });
        return;
    }
    QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
        HostLookup lookup;
        if (info.error() == QHostInfo::HostNotFound) {
            lookup.error = resolvererror::HostNotFound;
        } else if (info.error() != QHostInfo::NoError) {
            // Any resolver failure other than "not found" is treated as temporary.
            lookup.error = resolvererror::TryAgain;
        } else {
            // Stands unless the loop finds an address. IPv4 is tried first, so a host with both
            // kinds gets its first IPv4 address wherever it is in the list.
            lookup.error = resolvererror::NoData;
            const QList<QHostAddress> addresses = info.addresses();
            for (const auto family :
                 {QAbstractSocket::IPv4Protocol, QAbstractSocket::IPv6Protocol}) {
                const auto found = std::find_if(
                    addresses.begin(), addresses.end(),
                    [family](const QHostAddress& a) { return a.protocol() == family; });
                if (found != addresses.end()) {
                    lookup = HostLookup{true, *found, 0};
                    break;
                }
            }
        }
        done(lookup);
    });
}

std::unique_ptr<IcmpEcho> LinuxIcmpService::open(QAbstractSocket::NetworkLayerProtocol family,
                                                 QString* why) {
    if (family != QAbstractSocket::IPv4Protocol && family != QAbstractSocket::IPv6Protocol) {
        if (why != nullptr)
            *why = QStringLiteral("ICMP echo needs an IPv4 or an IPv6 address.");
        return nullptr;
    }
    const bool v6 = family == QAbstractSocket::IPv6Protocol;
    const int domain = v6 ? AF_INET6 : AF_INET;
    const int protocol = v6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    SocketEcho::Kind kind = SocketEcho::Kind::PingSocket;
    // The ping socket is tried first because it needs no privilege. If it cannot be opened for
    // whatever reason, the raw socket is tried, and only that second error is reported.
    FileDescriptor fd(::socket(domain, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (!fd.valid()) {
        kind = SocketEcho::Kind::Raw;
        fd = FileDescriptor(::socket(domain, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    }
    if (!fd.valid()) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        if (why != nullptr)
            *why = (error == EPERM || error == EACCES)
                       ? permissionAdvice()
                       : QStringLiteral("Cannot open an ICMP socket: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(error)));
        return nullptr;
    }
    // The handle owns the descriptor from here on, so returning early when configure() fails also
    // closes the socket; `why` has been filled in by then.
    auto echo = std::make_unique<SocketEcho>(std::move(fd), kind, v6);
    if (!echo->configure(why))
        return nullptr;
    return echo;
}

} // namespace velmora
