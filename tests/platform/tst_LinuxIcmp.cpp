#include "platform/LinuxIcmp.h"
#include "support/Warnings.h"

#include <QtTest>
#include <linux/icmp.h>
#include <optional>

using namespace velmora;

namespace {

constexpr quint32 Loopback = 0x7f000001;

EchoRequest loopbackRequest(int size) {
    EchoRequest request;
    request.destination = Loopback;
    request.data = QByteArray(size, 'x');
    request.ttl = 64;
    request.timeoutMs = 2700;
    return request;
}

} // namespace

class LinuxIcmpTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IcmpEcho> openOrSkip() {
        QString why;
        auto echo = LinuxIcmpService().open(&why);
        if (!echo)
            qWarning("no ICMP socket: %s", qPrintable(why));
        return echo;
    }

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void echoesLoopbackOneRequestAtATime() {
        auto echo = openOrSkip();
        if (!echo)
            QSKIP("needs root, CAP_NET_RAW or a ping_group_range that admits this user");
        for (int size : {32, 128}) {
            std::optional<EchoReply> got;
            echo->send(loopbackRequest(size), [&](const EchoReply& reply) { got = reply; });
            QVERIFY2(!got, "the answer must come from the event loop, not from send()");
            QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 3000);
            QVERIFY(got->replied);
            QCOMPARE(got->status, icmpstatus::Success);
            QCOMPARE(got->address, Loopback);
            QCOMPARE(got->dataSize, quint16(size));
            QCOMPARE(got->ttl, quint8(64));
            QVERIFY(got->roundTripUs >= 0 && got->roundTripUs < 1000000);
            QCOMPARE(qint64(got->roundTripMs), got->roundTripUs / 1000);
        }
    }

    void closingDropsThePendingRequest() {
        auto echo = openOrSkip();
        if (!echo)
            QSKIP("needs root, CAP_NET_RAW or a ping_group_range that admits this user");
        bool called = false;
        echo->send(loopbackRequest(32), [&](const EchoReply&) { called = true; });
        echo.reset();
        QTest::qWait(100);
        QVERIFY(!called);
    }

    void handleMayBeClosedFromItsCallback() {
        auto echo = openOrSkip();
        if (!echo)
            QSKIP("needs root, CAP_NET_RAW or a ping_group_range that admits this user");
        bool called = false;
        echo->send(loopbackRequest(32), [&](const EchoReply&) {
            called = true;
            echo.reset();
        });
        QTRY_VERIFY_WITH_TIMEOUT(called, 3000);
        QVERIFY(!echo);
        QTest::qWait(20);
    }

    void resolves_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<int>("error");
        QTest::newRow("dotted") << QStringLiteral("127.0.0.1") << true << Loopback << 0;
        QTest::newRow("hosts file") << QStringLiteral("localhost") << true << Loopback << 0;
        QTest::newRow("empty") << QString() << false << 0U << resolvererror::HostNotFound;
    }

    void resolves() {
        QFETCH(QString, host);
        QObject context;
        std::optional<HostLookup> got;
        LinuxIcmpService().resolve(host, &context, [&](const HostLookup& l) { got = l; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
        QTEST(got->ok, "ok");
        QTEST(got->address, "address");
        QTEST(got->error, "error");
    }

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

    void icmpErrorsMapToStatusNumbers_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<quint32>("status");
        QTest::newRow("ttl in transit") << ICMP_TIME_EXCEEDED << ICMP_EXC_TTL << 11013U;
        QTest::newRow("reassembly") << ICMP_TIME_EXCEEDED << ICMP_EXC_FRAGTIME << 11014U;
        QTest::newRow("net") << ICMP_DEST_UNREACH << ICMP_NET_UNREACH << 11002U;
        QTest::newRow("host") << ICMP_DEST_UNREACH << ICMP_HOST_UNREACH << 11003U;
        QTest::newRow("host prohibited") << ICMP_DEST_UNREACH << ICMP_HOST_ANO << 11003U;
        QTest::newRow("protocol") << ICMP_DEST_UNREACH << ICMP_PROT_UNREACH << 11004U;
        QTest::newRow("port") << ICMP_DEST_UNREACH << ICMP_PORT_UNREACH << 11005U;
        QTest::newRow("fragmentation") << ICMP_DEST_UNREACH << ICMP_FRAG_NEEDED << 11009U;
        QTest::newRow("parameter") << ICMP_PARAMETERPROB << 0 << 11015U;
        QTest::newRow("quench") << ICMP_SOURCE_QUENCH << 0 << 11016U;
    }

    void icmpErrorsMapToStatusNumbers() {
        QFETCH(int, type);
        QFETCH(int, code);
        QTEST(statusForIcmpError(type, code), "status");
    }
};

QTEST_GUILESS_MAIN(LinuxIcmpTest)
#include "tst_LinuxIcmp.moc"
