// The ICMP service and the trace loop from the command line, for comparison with iputils
// ping and traceroute (see ping-vs-iputils.sh).
//
//   bench_icmp rtt COUNT ADDRESS INTERVAL_MS    one round-trip time per line, in ms
//   bench_icmp trace ADDRESS [sequential]       the ping window's trace lines, and on stderr
//                                               the trace's own time in ms; "sequential" sends
//                                               the probes of a TTL one after the other
// ADDRESS is an IPv4 or an IPv6 address.
#include "nettools/ping/PingRules.h"
#include "nettools/ping/PingSession.h"
#include "platform/LinuxIcmp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <cstdio>

using namespace velmora;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: bench_icmp rtt COUNT ADDRESS INTERVAL_MS | trace ADDRESS [sequential]\n");
    return 2;
}

// Sends `count` echoes one after the other, `intervalMs` apart, and prints their times.
class RoundTrips {
public:
    RoundTrips(IcmpEcho& echo, const QHostAddress& destination, int count, int intervalMs)
        : echo_(echo)
        , destination_(destination)
        , remaining_(count)
        , intervalMs_(intervalMs) {}

    void next() {
        if (remaining_-- <= 0) {
            QCoreApplication::exit(failures_ == 0 ? 0 : 1);
            return;
        }
        EchoRequest request;
        request.destination = destination_;
        request.data = ping::requestPattern().left(56);
        request.ttl = 64;
        echo_.send(request, [this](const EchoReply& reply) {
            if (reply.replied && reply.status == icmpstatus::Success)
                std::printf("%.3f\n", double(reply.roundTripUs) / 1000.0);
            else
                ++failures_;
            QTimer::singleShot(intervalMs_, [this] { next(); });
        });
    }

private:
    IcmpEcho& echo_;
    QHostAddress destination_;
    int remaining_;
    int intervalMs_;
    int failures_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2)
        return usage();

    const QHostAddress destination(args[0] == QStringLiteral("rtt") && args.size() > 2 ? args[2]
                                                                                       : args[1]);
    if (destination.isNull()) {
        std::fprintf(stderr, "not an IP address\n");
        return usage();
    }
    LinuxIcmpService service;
    QString why;
    std::unique_ptr<IcmpEcho> echo = service.open(destination.protocol(), &why);
    if (!echo) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }

    if (args[0] == QStringLiteral("rtt") && args.size() == 4) {
        const int count = args[1].toInt();
        RoundTrips trips(*echo, destination, count, args[3].toInt());
        QTimer::singleShot(0, [&trips] { trips.next(); });
        return QCoreApplication::exec();
    }
    const bool sequential = args.size() == 3 && args[2] == QStringLiteral("sequential");
    if (args[0] == QStringLiteral("trace") && (args.size() == 2 || sequential)) {
        ping::PingSession session(std::move(echo));
        session.setSequentialProbes(sequential);
        QObject::connect(&session, &ping::PingSession::output, [](const QString& text) {
            std::fputs(text.toUtf8().constData(), stdout);
        });
        QElapsedTimer clock;
        QObject::connect(&session, &ping::PingSession::finished, &app, [&clock] {
            std::fprintf(stderr, "%.3f\n", double(clock.nsecsElapsed()) / 1e6);
            QTimer::singleShot(0, &QCoreApplication::quit);
        });
        std::fputs(ping::traceHeader(ping::addressText(destination)).toUtf8().constData(), stdout);
        clock.start();
        session.startTrace(destination, ping::requestPattern().left(32));
        return QCoreApplication::exec();
    }
    return usage();
}
