/*
 * Sends real ICMP echoes to the loopback addresses through one service, and also checks its name
 * lookup and its mapping of ICMP errors to status numbers. An echo test opens its own handle,
 * sends requests with callbacks and then lets the event loop run, since answers come only from
 * there. Where the host grants no ICMP socket or has no IPv6 on loopback, the echo tests are
 * skipped rather than failed. The mapping tests are plain tables and need no network.
 */
#include "platform/FileDescriptor.h"
#include "platform/LinuxIcmp.h"
#include "support/Warnings.h"

#include <QFile>
#include <QNetworkInterface>
#include <QThread>
#include <QtTest>
#include <cstring>
#include <ctime>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>

using namespace velmora;

namespace {

const QHostAddress Loopback(QHostAddress::LocalHost);
const QHostAddress Loopback6(QHostAddress::LocalHostIPv6);

// The request gives up after 2700 ms, before the 3000 ms the tests wait, so its own limit runs out
// first. The payload size is the part that callers vary, and they use it to recognise replies.
EchoRequest loopbackRequest(const QHostAddress& to, int size) {
    EchoRequest request;
    request.destination = to;
    request.data = QByteArray(size, 'x');
    request.ttl = 64;
    request.timeoutMs = 2700;
    return request;
}

// A file that can't be opened, as on a kernel without IPv6, counts as disabled. The value ends in
// a newline, hence the trimming.
bool ipv6Loopback() {
    QFile setting(QStringLiteral("/proc/sys/net/ipv6/conf/lo/disable_ipv6"));
    return setting.open(QIODevice::ReadOnly) && setting.readAll().trimmed() == "0";
}

// Whether the kernel stamps packets as they arrive now (it starts a moment after the first
// socket asks): a datagram to ourselves, read well after it came, carries its arrival time.
bool kernelStampsArrivals() {
    const FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so bind() picks a free one and getsockname() writes it back into the same
    // structure, which then serves as the destination.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    // The order matters: the time stamp option must be on before the datagram is sent, and the
    // address must be known before sendto() uses it. A failing step ends the chain, and the answer
    // is then "no".
    if (!fd.valid() || ::setsockopt(fd.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
        ::bind(fd.get(), generic, size) != 0 || ::getsockname(fd.get(), generic, &size) != 0 ||
        ::sendto(fd.get(), "x", 1, 0, generic, size) != 1)
        return false;
    // The datagram lies unread for 5 ms. A stamp made on arrival is then at least about that old,
    // while one made at reading is almost new.
    constexpr qint64 HeldNs = 5'000'000;
    QThread::usleep(HeldNs / 1000);
    char byte = 0;
    iovec io{&byte, 1};
    // The CMSG macros read headers in place, so the buffer needs the alignment of cmsghdr.
    alignas(cmsghdr) unsigned char control[128];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(fd.get(), &message, 0) != 1)
        return false;
    // SO_TIMESTAMPNS stamps come from the real-time clock, so the moment of reading must be taken
    // from the same clock for the difference to mean anything.
    timespec read{};
    clock_gettime(CLOCK_REALTIME, &read);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec arrival{};
        // Copied out because the data of a control message need not be aligned for a timespec.
        std::memcpy(&arrival, CMSG_DATA(c), sizeof arrival);
        // The nanosecond part may be negative and is made up by the seconds: read at 10 s +
        // 3,000,000 ns and arrived at 9 s + 998,000,000 ns gives 1,000,000,000 - 995,000,000 =
        // 5,000,000 ns.
        const qint64 ns = (qint64(read.tv_sec) - arrival.tv_sec) * 1'000'000'000 +
                          (qint64(read.tv_nsec) - arrival.tv_nsec);
        // Half the holding time, 2.5 ms, separates the two cases with room on both sides.
        return ns >= HeldNs / 2;
    }
    return false;
}

} // namespace

class LinuxIcmpTest : public QObject {
    Q_OBJECT

private:
    // One service for the whole run, as the program has.
    std::unique_ptr<LinuxIcmpService> service_;

    // A handle for the loopback address of the test row's family; nullptr (with the reason
    // given to QSKIP by the caller) when there is none.
    std::unique_ptr<IcmpEcho> openOrSkip(const QHostAddress& to, QString* skip) {
        // Checked before opening, so that the skip message names the real cause and not a missing
        // permission.
        if (to.protocol() == QAbstractSocket::IPv6Protocol && !ipv6Loopback()) {
            *skip = QStringLiteral("IPv6 is disabled on loopback (net.ipv6.conf.lo.disable_ipv6)");
            return nullptr;
        }
        QString why;
        // Handles are locals of the tests and service_ is a member, so a handle is gone before the
        // service it came from.
        auto echo = service_->open(to.protocol(), &why);
        if (!echo)
            *skip = QStringLiteral("needs root, CAP_NET_RAW or a ping_group_range that admits "
                                   "this user: ") +
                    why;
        return echo;
    }

    // Shared by the _data functions of the tests that run once per address family.
    static void families() {
        QTest::addColumn<QHostAddress>("to");
        QTest::newRow("IPv4") << Loopback;
        QTest::newRow("IPv6") << Loopback6;
    }

private Q_SLOTS:
    void initTestCase() { service_ = std::make_unique<LinuxIcmpService>(); }
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void echoesLoopback_data() { families(); }
    void echoesLoopback() {
        QFETCH(QHostAddress, to);
        QString skip;
        auto echo = openOrSkip(to, &skip);
        if (!echo)
            QSKIP(qPrintable(skip));
        // Both sizes go through the same handle, the second only after the first was answered, so
        // a handle must stay usable after a reply.
        for (int size : {32, 128}) {
            std::optional<EchoReply> got;
            echo->send(loopbackRequest(to, size), [&](const EchoReply& reply) { got = reply; });
            // The callback writes to a local by reference, so an answer given inside send() would
            // already show here.
            QVERIFY2(!got, "the answer must come from the event loop, not from send()");
            QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 3000);
            QVERIFY(got->replied);
            QCOMPARE(got->status, icmpstatus::Success);
            QCOMPARE(got->address, to);
            QCOMPARE(got->dataSize, quint16(size));
            // Loopback crosses no router, so the reply arrives with the ttl its sender gave it; 64
            // is the usual Linux default.
            QCOMPARE(got->ttl, quint8(64));
            QVERIFY(got->roundTripUs >= 0 && got->roundTripUs < 1000000);
            // Milliseconds are the microseconds cut down, not rounded: 1999 us gives 1 ms.
            QCOMPARE(qint64(got->roundTripMs), got->roundTripUs / 1000);
        }
    }

    // A reply's time ends when it reaches the host, not when the event loop comes to read it.
    void roundTripLeavesOutTheEventLoopsDelay_data() { families(); }
    void roundTripLeavesOutTheEventLoopsDelay() {
        QFETCH(QHostAddress, to);
        QString skip;
        auto echo = openOrSkip(to, &skip);
        if (!echo)
            QSKIP(qPrintable(skip));
        // Stamping must be running before the request goes out, or the reply could get its time
        // only when read. The expression is evaluated anew on each try, with a fresh socket.
        QTRY_VERIFY_WITH_TIMEOUT(kernelStampsArrivals(), 5000);
        std::optional<EchoReply> got;
        echo->send(loopbackRequest(to, 56), [&](const EchoReply& reply) { got = reply; });
        // The event loop is held up long after the reply has come back over loopback.
        constexpr qint64 HeldUs = 300'000;
        // Blocks this thread, so the event loop can't fetch the reply in the meantime.
        QThread::usleep(HeldUs);
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 3000);
        QVERIFY(got->replied);
        // A time taken when the loop reads the reply would be at least 300,000 us; one taken on
        // arrival must stay under 150,000 us.
        QVERIFY2(got->roundTripUs < HeldUs / 2, qPrintable(QString::number(got->roundTripUs)));
    }

    // Requests that wait together are each answered once, by their own reply.
    void answersRequestsThatWaitTogether_data() { families(); }
    void answersRequestsThatWaitTogether() {
        QFETCH(QHostAddress, to);
        QString skip;
        auto echo = openOrSkip(to, &skip);
        if (!echo)
            QSKIP(qPrintable(skip));
        // The requests carry 32, 33 and 34 bytes, so the size of a reply tells which request it
        // belongs to.
        constexpr int Together = 3;
        QList<int> answered;
        QList<quint16> sizes;
        // The index is captured by value because the loop variable is gone when the callbacks run;
        // the lists are captured by reference and outlive the wait.
        for (int i = 0; i < Together; ++i)
            echo->send(loopbackRequest(to, 32 + i), [&, i](const EchoReply& reply) {
                answered.append(i);
                sizes.append(reply.dataSize);
            });
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), Together, 3000);
        // Time for a second answer to the same request to show up; the count is then compared
        // again.
        QTest::qWait(50);
        QCOMPARE(answered.size(), Together);
        // The two lists run in parallel: if the entry at k is request 2, the size at k must be 34.
        for (int k = 0; k < Together; ++k)
            QCOMPARE(sizes[k], quint16(32 + answered[k]));
        // Replies may come in any order. Sorting has to follow the loop above, since it breaks the
        // pairing of answered with sizes.
        std::sort(answered.begin(), answered.end());
        QCOMPARE(answered, QList<int>({0, 1, 2}));
    }

    void closingDropsThePendingRequests() {
        QString skip;
        auto echo = openOrSkip(Loopback, &skip);
        if (!echo)
            QSKIP(qPrintable(skip));
        int called = 0;
        for (int i = 0; i < 2; ++i)
            echo->send(loopbackRequest(Loopback, 32), [&](const EchoReply&) { ++called; });
        // Closed before the event loop has run, so replies that are already back in the socket
        // must be dropped too.
        echo.reset();
        QTest::qWait(100);
        QCOMPARE(called, 0);
    }

    // Two requests wait, and the first answer destroys the handle from inside its own callback.
    // The service must not go on to deliver the second one, so the count ends at 1.
    void handleMayBeClosedFromItsCallback() {
        QString skip;
        auto echo = openOrSkip(Loopback, &skip);
        if (!echo)
            QSKIP(qPrintable(skip));
        int called = 0;
        for (int i = 0; i < 2; ++i)
            echo->send(loopbackRequest(Loopback, 32), [&](const EchoReply&) {
                ++called;
                echo.reset();
            });
        // Waits for "at least one" so that a wrong second call is caught by the exact count below
        // instead of timing out here.
        QTRY_VERIFY_WITH_TIMEOUT(called > 0, 3000);
        QVERIFY(!echo);
        QTest::qWait(20);
        QCOMPARE(called, 1);
    }

    void resolves_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QHostAddress>("address");
        QTest::addColumn<int>("error");
        QTest::newRow("dotted") << QStringLiteral("127.0.0.1") << true << Loopback << 0;
        // The expected address is the IPv4 one, so a name that also has ::1 must still resolve to
        // 127.0.0.1.
        QTest::newRow("hosts file") << QStringLiteral("localhost") << true << Loopback << 0;
        QTest::newRow("IPv6") << QStringLiteral("::1") << true << Loopback6 << 0;
        // Compared as addresses, so upper case and written-out zeros make no difference.
        QTest::newRow("IPv6 long form") << QStringLiteral("2001:DB8:0:0:0:0:0:7") << true
                                        << QHostAddress(QStringLiteral("2001:db8::7")) << 0;
        QTest::newRow("empty") << QString() << false << QHostAddress()
                               << resolvererror::HostNotFound;
        QTest::newRow("IPv6 scope by name") << QStringLiteral("fe80::1%lo") << true
                                            << QHostAddress(QStringLiteral("fe80::1%lo")) << 0;
        const int lo = QNetworkInterface::interfaceIndexFromName(QStringLiteral("lo"));
        // arg() replaces "%1" and leaves the percent sign before it: with index 1 the text becomes
        // "fe80::1%1". The index is looked up because it belongs to the host the test runs on.
        QTest::newRow("IPv6 scope by number")
            << QStringLiteral("fe80::1%%1").arg(lo) << true
            << QHostAddress(QStringLiteral("fe80::1%%1").arg(lo)) << 0;
        // A scope that names no interface is refused, not dropped.
        QTest::newRow("IPv6 scope of no interface")
            << QStringLiteral("fe80::1%nosuch") << false << QHostAddress()
            << resolvererror::HostNotFound;
        // A number is checked against the existing interfaces as well; the row relies on the host
        // having none numbered 999999.
        QTest::newRow("IPv6 scope of no interface number")
            << QStringLiteral("fe80::1%999999") << false << QHostAddress()
            << resolvererror::HostNotFound;
    }

    void resolves() {
        QFETCH(QString, host);
        QObject context;
        std::optional<HostLookup> got;
        // The service is a temporary that dies at the end of this statement, so the answer must
        // reach the callback without it. The context object is what keeps the lookup wanted.
        LinuxIcmpService().resolve(host, &context, [&](const HostLookup& l) { got = l; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
        QTEST(got->ok, "ok");
        QTEST(got->address, "address");
        QTEST(got->error, "error");
    }

    // The receiver dies before the event loop runs again. This also rules out an answer given
    // inside resolve(), even for an address that needs no lookup.
    void lookupForAGoneReceiverIsDropped() {
        bool called = false;
        {
            QObject context;
            LinuxIcmpService().resolve(QStringLiteral("127.0.0.1"), &context,
                                       [&](const HostLookup&) { called = true; });
        }
        QTest::qWait(100);
        QVERIFY(!called);
    }

    // Types and codes come from the system headers. Different causes may share a status: net
    // unreachable, v6 no route and v6 reject route are all 11002, and an unknown v6 next header
    // gets the same 11004 as an unreachable IPv4 protocol.
    void icmpErrorsMapToStatusNumbers_data() {
        QTest::addColumn<bool>("v6");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<quint32>("status");
        QTest::newRow("ttl in transit") << false << ICMP_TIME_EXCEEDED << ICMP_EXC_TTL << 11013U;
        QTest::newRow("reassembly") << false << ICMP_TIME_EXCEEDED << ICMP_EXC_FRAGTIME << 11014U;
        QTest::newRow("net") << false << ICMP_DEST_UNREACH << ICMP_NET_UNREACH << 11002U;
        QTest::newRow("host") << false << ICMP_DEST_UNREACH << ICMP_HOST_UNREACH << 11003U;
        QTest::newRow("host prohibited") << false << ICMP_DEST_UNREACH << ICMP_HOST_ANO << 11003U;
        QTest::newRow("protocol") << false << ICMP_DEST_UNREACH << ICMP_PROT_UNREACH << 11004U;
        QTest::newRow("port") << false << ICMP_DEST_UNREACH << ICMP_PORT_UNREACH << 11005U;
        QTest::newRow("fragmentation") << false << ICMP_DEST_UNREACH << ICMP_FRAG_NEEDED << 11009U;
        QTest::newRow("parameter") << false << ICMP_PARAMETERPROB << 0 << 11015U;
        QTest::newRow("quench") << false << ICMP_SOURCE_QUENCH << 0 << 11016U;
        QTest::newRow("v6 hop limit")
            << true << int(ICMP6_TIME_EXCEEDED) << int(ICMP6_TIME_EXCEED_TRANSIT) << 11013U;
        QTest::newRow("v6 reassembly")
            << true << int(ICMP6_TIME_EXCEEDED) << int(ICMP6_TIME_EXCEED_REASSEMBLY) << 11014U;
        QTest::newRow("v6 no route")
            << true << int(ICMP6_DST_UNREACH) << int(ICMP6_DST_UNREACH_NOROUTE) << 11002U;
        QTest::newRow("v6 reject route") << true << int(ICMP6_DST_UNREACH) << 6 << 11002U;
        QTest::newRow("v6 prohibited")
            << true << int(ICMP6_DST_UNREACH) << int(ICMP6_DST_UNREACH_ADMIN) << 11003U;
        QTest::newRow("v6 address")
            << true << int(ICMP6_DST_UNREACH) << int(ICMP6_DST_UNREACH_ADDR) << 11003U;
        QTest::newRow("v6 port") << true << int(ICMP6_DST_UNREACH) << int(ICMP6_DST_UNREACH_NOPORT)
                                 << 11005U;
        QTest::newRow("v6 too big") << true << int(ICMP6_PACKET_TOO_BIG) << 0 << 11009U;
        QTest::newRow("v6 next header")
            << true << int(ICMP6_PARAM_PROB) << int(ICMP6_PARAMPROB_NEXTHEADER) << 11004U;
        QTest::newRow("v6 header field")
            << true << int(ICMP6_PARAM_PROB) << int(ICMP6_PARAMPROB_HEADER) << 11015U;
    }

    // The family picks the function, since the same type number differs between them: type 3 is
    // "destination unreachable" in ICMP but "time exceeded" in ICMPv6.
    void icmpErrorsMapToStatusNumbers() {
        QFETCH(bool, v6);
        QFETCH(int, type);
        QFETCH(int, code);
        QTEST(v6 ? statusForIcmp6Error(type, code) : statusForIcmpError(type, code), "status");
    }
};

QTEST_GUILESS_MAIN(LinuxIcmpTest)
#include "tst_LinuxIcmp.moc"
