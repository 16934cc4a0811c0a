#include "platform/LinuxIcmp.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace velmora {

namespace {

constexpr int ReadsPerWakeUp = 64;
constexpr int IcmpHeaderSize = 8;

// An owned file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

quint16 readBigEndian16(const unsigned char* p) {
    return static_cast<quint16>((p[0] << 8) | p[1]);
}

quint16 checksum(const QByteArray& bytes) {
    quint32 sum = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i + 1 < n; i += 2)
        sum += readBigEndian16(p + i);
    if (n % 2 != 0)
        sum += static_cast<quint32>(p[n - 1]) << 8;
    while ((sum >> 16) != 0)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

qint64 microsBetween(const timespec& from, const timespec& to) {
    const qint64 us = (qint64(to.tv_sec) - qint64(from.tv_sec)) * 1000000 +
                      (qint64(to.tv_nsec) - qint64(from.tv_nsec)) / 1000;
    return us < 0 ? 0 : us;
}

timespec now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

QString permissionAdvice() {
    return QStringLiteral("No permission to send ICMP: run with CAP_NET_RAW (or as root), or let "
                          "your group use ping sockets through net.ipv4.ping_group_range.");
}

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

// One received datagram, with what its control messages said.
struct Datagram {
    QByteArray bytes;
    quint32 source = 0;
    std::optional<timespec> stamp;
    std::optional<int> ttl;
    std::optional<sock_extended_err> error;
    quint32 offender = 0;
};

class SocketEcho final : public IcmpEcho {
public:
    enum class Kind { PingSocket, Raw };

    SocketEcho(FileDescriptor fd, Kind kind)
        : fd_(std::move(fd))
        , kind_(kind)
        , id_(static_cast<quint16>(::getpid() * 31 + fd_.get()))
        , notifier_(fd_.get(), QSocketNotifier::Read) {
        timeout_.setSingleShot(true);
        delivery_.setSingleShot(true);
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_,
                         [this] { readPending(); });
        QObject::connect(&timeout_, &QTimer::timeout, &timeout_, [this] {
            pending_ = EchoReply{};
            deliver();
        });
        QObject::connect(&delivery_, &QTimer::timeout, &delivery_, [this] { deliver(); });
    }

    void send(const EchoRequest& request, std::function<void(const EchoReply&)> done) override {
        timeout_.stop();
        delivery_.stop();
        done_ = std::move(done);
        destination_ = request.destination;
        ++sequence_;
        waiting_ = true;

        QByteArray packet(IcmpHeaderSize, '\0');
        packet[0] = char(ICMP_ECHO);
        packet[4] = char(id_ >> 8);
        packet[5] = char(id_ & 0xff);
        packet[6] = char(sequence_ >> 8);
        packet[7] = char(sequence_ & 0xff);
        packet += request.data;
        if (kind_ == Kind::Raw) {
            const quint16 sum = checksum(packet);
            packet[2] = char(sum >> 8);
            packet[3] = char(sum & 0xff);
        }

        const int ttl = request.ttl;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(request.destination);
        sentAt_ = now();
        if (::setsockopt(fd_.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0 ||
            ::sendto(fd_.get(), packet.constData(), size_t(packet.size()), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
            // The request never left: the failure is the answer, from nowhere.
            EchoReply failed;
            failed.replied = true;
            failed.status = statusForLocalError(errno);
            pending_ = failed;
            delivery_.start(0);
            return;
        }
        timeout_.start(request.timeoutMs);
    }

    bool configure(QString* why) {
        const int on = 1;
        bool ok = ::setsockopt(fd_.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
        if (kind_ == Kind::PingSocket) {
            ok = ok && ::setsockopt(fd_.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0;
            ok = ok && ::setsockopt(fd_.get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0;
        } else {
            // Only echo replies and the errors that may concern an echo request.
            icmp_filter filter{};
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
    std::optional<Datagram> receive(int flags) {
        unsigned char buffer[2048];
        alignas(cmsghdr) unsigned char control[512];
        sockaddr_in from{};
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
        d.source = ntohl(from.sin_addr.s_addr);
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t{};
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                d.stamp = t;
            } else if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                int ttl = 0;
                std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
                d.ttl = ttl;
            } else if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) {
                sock_extended_err e{};
                std::memcpy(&e, CMSG_DATA(c), sizeof e);
                d.error = e;
                sockaddr_in offender{};
                std::memcpy(&offender, CMSG_DATA(c) + sizeof e, sizeof offender);
                d.offender = ntohl(offender.sin_addr.s_addr);
            }
        }
        return d;
    }

    void readPending() {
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
            else
                takeRawDatagram(*d);
        }
    }

    bool isOurs(const unsigned char* icmp, qsizetype size, bool checkId) const {
        return size >= IcmpHeaderSize && (!checkId || readBigEndian16(icmp + 4) == id_) &&
               readBigEndian16(icmp + 6) == sequence_;
    }

    // The kernel gives a ping socket only its own replies, without the IP header; errors
    // come on the error queue with the offending router's address.
    void takePingSocketDatagram(const Datagram& d) {
        const auto* p = reinterpret_cast<const unsigned char*>(d.bytes.constData());
        const qsizetype size = d.bytes.size();
        if (d.error) {
            if (!waiting_ || size < IcmpHeaderSize || p[0] != ICMP_ECHO || !isOurs(p, size, false))
                return;
            EchoReply reply;
            reply.replied = true;
            if (d.error->ee_origin == SO_EE_ORIGIN_ICMP) {
                reply.address = d.offender;
                reply.status = statusForIcmpError(d.error->ee_type, d.error->ee_code);
            } else {
                reply.status = statusForLocalError(int(d.error->ee_errno));
            }
            answer(reply, d);
            return;
        }
        if (!waiting_ || size < IcmpHeaderSize || p[0] != ICMP_ECHOREPLY || !isOurs(p, size, false))
            return;
        EchoReply reply;
        reply.replied = true;
        reply.address = d.source;
        reply.dataSize = static_cast<quint16>(size - IcmpHeaderSize);
        reply.ttl = static_cast<quint8>(d.ttl.value_or(0));
        answer(reply, d);
    }

    // A raw socket sees every ICMP message to this host with its IP header: ours are the
    // replies with our id and sequence, and the errors that quote our request.
    void takeRawDatagram(const Datagram& d) {
        if (!waiting_)
            return;
        const auto* p = reinterpret_cast<const unsigned char*>(d.bytes.constData());
        const qsizetype size = d.bytes.size();
        if (size < 20)
            return;
        const qsizetype headerSize = (p[0] & 0x0f) * 4;
        if (size < headerSize + IcmpHeaderSize)
            return;
        const unsigned char* icmp = p + headerSize;
        const qsizetype icmpSize = size - headerSize;
        EchoReply reply;
        reply.replied = true;
        reply.address = d.source;
        reply.ttl = p[8];
        if (icmp[0] == ICMP_ECHOREPLY) {
            if (!isOurs(icmp, icmpSize, true))
                return;
            reply.dataSize = static_cast<quint16>(icmpSize - IcmpHeaderSize);
            answer(reply, d);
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
        if (innerSize < innerHeaderSize + IcmpHeaderSize || inner[9] != IPPROTO_ICMP)
            return;
        const quint32 innerDestination = (quint32(inner[16]) << 24) | (quint32(inner[17]) << 16) |
                                         (quint32(inner[18]) << 8) | quint32(inner[19]);
        const unsigned char* quoted = inner + innerHeaderSize;
        if (innerDestination != destination_ || quoted[0] != ICMP_ECHO ||
            !isOurs(quoted, innerSize - innerHeaderSize, true))
            return;
        reply.status = statusForIcmpError(icmp[0], icmp[1]);
        answer(reply, d);
    }

    void answer(EchoReply reply, const Datagram& d) {
        reply.roundTripUs = microsBetween(sentAt_, d.stamp.value_or(now()));
        reply.roundTripMs = static_cast<quint32>(reply.roundTripUs / 1000);
        timeout_.stop();
        waiting_ = false;
        pending_ = reply;
        delivery_.start(0);
    }

    // Runs the callback from a timer of our own, so that it may destroy this handle.
    void deliver() {
        waiting_ = false;
        auto done = std::exchange(done_, nullptr);
        const EchoReply reply = pending_;
        if (done)
            done(reply);
    }

    FileDescriptor fd_;
    Kind kind_;
    quint16 id_;
    quint16 sequence_ = 0;
    quint32 destination_ = 0;
    bool waiting_ = false;
    timespec sentAt_{};
    EchoReply pending_;
    std::function<void(const EchoReply&)> done_;
    QSocketNotifier notifier_;
    QTimer timeout_;
    QTimer delivery_;
};

} // namespace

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

void LinuxIcmpService::resolve(const QString& host, QObject* context,
                               std::function<void(const HostLookup&)> done) {
    // A dotted address needs no resolver (which would look up its name in the DNS).
    in_addr numeric{};
    const QByteArray text = host.toLatin1();
    if (!text.contains(' ') && ::inet_aton(text.constData(), &numeric) != 0) {
        const HostLookup lookup{true, ntohl(numeric.s_addr), 0};
        QTimer::singleShot(0, context, [done = std::move(done), lookup] { done(lookup); });
        return;
    }
    QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
        HostLookup lookup;
        if (info.error() == QHostInfo::HostNotFound) {
            lookup.error = resolvererror::HostNotFound;
        } else if (info.error() != QHostInfo::NoError) {
            lookup.error = resolvererror::TryAgain;
        } else {
            lookup.error = resolvererror::NoData;
            for (const QHostAddress& address : info.addresses()) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                    lookup.ok = true;
                    lookup.error = 0;
                    lookup.address = address.toIPv4Address();
                    break;
                }
            }
        }
        done(lookup);
    });
}

std::unique_ptr<IcmpEcho> LinuxIcmpService::open(QString* why) {
    SocketEcho::Kind kind = SocketEcho::Kind::PingSocket;
    FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!fd.valid()) {
        kind = SocketEcho::Kind::Raw;
        fd = FileDescriptor(
            ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
    }
    if (!fd.valid()) {
        const int error = errno;
        if (why != nullptr)
            *why = (error == EPERM || error == EACCES)
                       ? permissionAdvice()
                       : QStringLiteral("Cannot open an ICMP socket: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(error)));
        return nullptr;
    }
    auto echo = std::make_unique<SocketEcho>(std::move(fd), kind);
    if (!echo->configure(why))
        return nullptr;
    return echo;
}

} // namespace velmora
