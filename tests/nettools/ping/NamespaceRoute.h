#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace velmora::test {

// A route of four network namespaces built for one test run, removed again by the destructor:
// client -> r1 -> r2 -> dest, joined by veth pairs, addressed from 10.77.0.0/16 and, once
// buildIpv6() has run, from fd77::/16, which exist only inside them. The routers forward and
// do not rate-limit their ICMP errors.
class NamespaceRoute {
public:
    static constexpr auto ClientAddress = "10.77.1.2";
    static constexpr auto Router1 = "10.77.1.1";
    static constexpr auto Router2 = "10.77.2.2";
    static constexpr auto Destination = "10.77.3.2";
    // r1 refuses to forward there with Net Unreachable. (A missing route would do the same,
    // but the kernel limits those answers by a cost of its own that is not per namespace.)
    static constexpr auto NoSuchNet = "10.77.9.1";

    // The same over IPv6.
    static constexpr auto Router1v6 = "fd77:1::1";
    static constexpr auto Router2v6 = "fd77:2::2";
    static constexpr auto DestinationV6 = "fd77:3::2";
    static constexpr auto NoSuchNetV6 = "fd77:9::1";

    NamespaceRoute()
        : prefix_(QStringLiteral("vlm%1-").arg(::getpid())) {}
    NamespaceRoute(const NamespaceRoute&) = delete;
    NamespaceRoute& operator=(const NamespaceRoute&) = delete;
    ~NamespaceRoute() {
        for (const QString& name : created_)
            run({QStringLiteral("netns"), QStringLiteral("del"), name});
    }

    QString name(const char* role) const { return prefix_ + QLatin1String(role); }

    // Builds the route; on failure `error` tells which command failed and why.
    bool build(QString* error) {
        for (const char* role : {"c", "r1", "r2", "d"}) {
            if (!ip({QStringLiteral("netns"), QStringLiteral("add"), name(role)}, error))
                return false;
            created_.append(name(role));
            if (!ipIn(role, u"link set lo up", error))
                return false;
        }
        return link("c", "c0", "r1", "r1a", error) && link("r1", "r1b", "r2", "r2a", error) &&
               link("r2", "r2b", "d", "d0", error) &&
               ipIn("c", u"addr add 10.77.1.2/24 dev c0", error) &&
               ipIn("c", u"link set c0 up", error) &&
               ipIn("c", u"route add default via 10.77.1.1", error) &&
               ipIn("r1", u"addr add 10.77.1.1/24 dev r1a", error) &&
               ipIn("r1", u"addr add 10.77.2.1/24 dev r1b", error) &&
               ipIn("r1", u"link set r1a up", error) && ipIn("r1", u"link set r1b up", error) &&
               ipIn("r1", u"route add 10.77.3.0/24 via 10.77.2.2", error) &&
               ipIn("r2", u"addr add 10.77.2.2/24 dev r2a", error) &&
               ipIn("r2", u"addr add 10.77.3.1/24 dev r2b", error) &&
               ipIn("r2", u"link set r2a up", error) && ipIn("r2", u"link set r2b up", error) &&
               ipIn("r2", u"route add 10.77.1.0/24 via 10.77.2.1", error) &&
               ipIn("d", u"addr add 10.77.3.2/24 dev d0", error) &&
               ipIn("d", u"link set d0 up", error) &&
               ipIn("d", u"route add default via 10.77.3.1", error) &&
               ipIn("r1", u"route add 10.77.9.0/24 via 10.77.2.2", error) &&
               nft("r1", "add table ip refuse", error) &&
               nft("r1", "add chain ip refuse passing { type filter hook forward priority 0 ; }",
                   error) &&
               nft("r1",
                   "add rule ip refuse passing ip daddr 10.77.9.0/24 reject with icmp type "
                   "net-unreachable",
                   error) &&
               sysctl("r1", "ipv4/ip_forward", "1", error) &&
               sysctl("r2", "ipv4/ip_forward", "1", error) &&
               sysctl("r1", "ipv4/icmp_ratelimit", "0", error) &&
               sysctl("r2", "ipv4/icmp_ratelimit", "0", error);
    }

    // Adds the IPv6 addresses and routes to the built route (without duplicate address
    // detection, so that they are usable at once); fails where the system has no IPv6.
    bool buildIpv6(QString* error) {
        for (const char* role : {"c", "r1", "r2", "d"})
            if (!sysctl(role, "ipv6/conf/all/disable_ipv6", "0", error))
                return false;
        return ipIn("c", u"-6 addr add fd77:1::2/64 dev c0 nodad", error) &&
               ipIn("c", u"-6 route add default via fd77:1::1", error) &&
               ipIn("r1", u"-6 addr add fd77:1::1/64 dev r1a nodad", error) &&
               ipIn("r1", u"-6 addr add fd77:2::1/64 dev r1b nodad", error) &&
               ipIn("r1", u"-6 route add fd77:3::/64 via fd77:2::2", error) &&
               ipIn("r1", u"-6 route add fd77:9::/64 via fd77:2::2", error) &&
               ipIn("r2", u"-6 addr add fd77:2::2/64 dev r2a nodad", error) &&
               ipIn("r2", u"-6 addr add fd77:3::1/64 dev r2b nodad", error) &&
               ipIn("r2", u"-6 route add fd77:1::/64 via fd77:2::1", error) &&
               ipIn("d", u"-6 addr add fd77:3::2/64 dev d0 nodad", error) &&
               ipIn("d", u"-6 route add default via fd77:3::1", error) &&
               nft("r1", "add table ip6 refuse6", error) &&
               nft("r1", "add chain ip6 refuse6 passing { type filter hook forward priority 0 ; }",
                   error) &&
               nft("r1",
                   "add rule ip6 refuse6 passing ip6 daddr fd77:9::/64 reject with icmpv6 type "
                   "no-route",
                   error) &&
               sysctl("r1", "ipv6/conf/all/forwarding", "1", error) &&
               sysctl("r2", "ipv6/conf/all/forwarding", "1", error) &&
               sysctl("r1", "ipv6/icmp/ratelimit", "0", error) &&
               sysctl("r2", "ipv6/icmp/ratelimit", "0", error) && reachableOverIpv6(error);
    }

    // The first IPv6 packets wait for neighbour discovery along the route, which can take
    // longer than a test's short echo timeout: one answered echo end to end (a few bounded
    // tries) makes every hop known.
    bool reachableOverIpv6(QString* error) {
        for (int attempt = 0; attempt < 5; ++attempt)
            if (run({QStringLiteral("netns"), QStringLiteral("exec"), name("c"),
                     QStringLiteral("ping"), QStringLiteral("-6"), QStringLiteral("-c1"),
                     QStringLiteral("-W1"), QString::fromLatin1(DestinationV6)}))
                return true;
        if (error != nullptr)
            *error = QStringLiteral("%1 does not answer over IPv6")
                         .arg(QString::fromLatin1(DestinationV6));
        return false;
    }

    // Whether the client's users may open ping sockets (otherwise only raw sockets work).
    bool allowPingSockets(bool allow, QString* error) {
        return sysctl("c", "ipv4/ping_group_range", allow ? "0 2147483647" : "1 0", error);
    }

    // Router r2 stops sending Time Exceeded, over IPv4 and IPv6.
    bool silenceRouter2(QString* error) {
        if (silenced_)
            return true;
        silenced_ =
            nft("r2", "add table inet quiet", error) &&
            nft("r2", "add chain inet quiet out { type filter hook output priority 0 ; }", error) &&
            nft("r2", "add rule inet quiet out icmp type time-exceeded drop", error) &&
            nft("r2", "add rule inet quiet out icmpv6 type time-exceeded drop", error);
        return silenced_;
    }

private:
    static bool run(const QStringList& arguments, QString* error = nullptr,
                    const QString& program = QStringLiteral("ip")) {
        QProcess process;
        process.start(program, arguments);
        const bool ok = process.waitForFinished(10000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok && error != nullptr)
            *error = program + u' ' + arguments.join(u' ') + QStringLiteral(": ") +
                     QString::fromLocal8Bit(process.readAllStandardError()).trimmed() +
                     process.errorString();
        return ok;
    }
    bool ip(const QStringList& arguments, QString* error) { return run(arguments, error); }
    bool ipIn(const char* role, QStringView command, QString* error) {
        return ip(QStringList{QStringLiteral("-n"), name(role)} + command.toString().split(u' '),
                  error);
    }
    bool inNamespace(const char* role, const QStringList& command, QString* error) {
        return ip(QStringList{QStringLiteral("netns"), QStringLiteral("exec"), name(role)} +
                      command,
                  error);
    }
    bool nft(const char* role, const char* command, QString* error) {
        return inNamespace(role, {QStringLiteral("nft"), QLatin1String(command)}, error);
    }
    bool link(const char* a, const char* aName, const char* b, const char* bName, QString* error) {
        return ip({QStringLiteral("link"), QStringLiteral("add"), QLatin1String(aName),
                   QStringLiteral("netns"), name(a), QStringLiteral("type"), QStringLiteral("veth"),
                   QStringLiteral("peer"), QStringLiteral("name"), QLatin1String(bName),
                   QStringLiteral("netns"), name(b)},
                  error);
    }
    bool sysctl(const char* role, const char* key, const char* value, QString* error) {
        return inNamespace(role,
                           {QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("echo %1 > /proc/sys/net/%2")
                                .arg(QLatin1String(value), QLatin1String(key))},
                           error);
    }

    QString prefix_;
    QStringList created_;
    bool silenced_ = false;
};

// Puts the calling thread into a named network namespace for its lifetime: sockets opened
// meanwhile belong to that namespace.
class EnterNamespace {
public:
    explicit EnterNamespace(const QString& name)
        : original_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
        const QByteArray path = QByteArrayLiteral("/run/netns/") + name.toLocal8Bit();
        const int target = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        entered_ = original_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    EnterNamespace(const EnterNamespace&) = delete;
    EnterNamespace& operator=(const EnterNamespace&) = delete;
    ~EnterNamespace() {
        if (entered_)
            ::setns(original_, CLONE_NEWNET);
        if (original_ >= 0)
            ::close(original_);
    }
    bool entered() const { return entered_; }

private:
    int original_;
    bool entered_ = false;
};

} // namespace velmora::test
