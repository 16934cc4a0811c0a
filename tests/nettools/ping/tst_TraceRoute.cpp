/*
 * Runs the ping window inside a client network namespace and compares the text it writes with what
 * a route through two routers has to give. initTestCase needs root and builds the namespaces once
 * for all the tests, while runInClient makes a new environment and window for each command. Data
 * rows repeat the checks with raw and ping sockets, mostly over both IPv4 and IPv6. The test that
 * silences the second router has to stay last, since it changes the shared route for good.
 */
#include "NamespaceRoute.h"
#include "app/WindowRegistry.h"
#include "nettools/NettoolsWindows.h"
#include "nettools/ping/PingRules.h"
#include "nettools/ping/frmPing.h"
#include "platform/LinuxIcmp.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>
#include <unistd.h>

using namespace velmora;
using velmora::test::NamespaceRoute;

// The echo timeout of these traces, in milliseconds.
constexpr int TestEchoTimeoutMs = 400;

// Ping and Trace on real ICMP from a client namespace, through two routers to a destination.
class TraceRouteTest : public QObject {
    Q_OBJECT

private:
    // Shared by the tests, so a change to the route made in one of them lasts into those that
    // follow.
    std::unique_ptr<NamespaceRoute> route_;
    // Empty when the route has its IPv6 addresses, otherwise why not.
    QString noIpv6_;

    // Runs one command of a fresh ping window from the client namespace; returns Text3, and
    // in `elapsedMs` (when given) the command's time.
    QString runInClient(bool pingSockets, const char* button, const QString& host,
                        const QString& count = QStringLiteral("1"), qint64* elapsedMs = nullptr) {
        QString error;
        // Set anew for each command, as the rows of a test alternate between the socket kinds. A
        // failed step returns a text in angle brackets, which no expected output contains, so the
        // caller's comparison fails and shows the cause.
        if (!route_->allowPingSockets(pingSockets, &error)) {
            qWarning("%s", qPrintable(error));
            return QStringLiteral("<setup failed>");
        }
        // Declared before env and so destroyed after it: the environment is taken down before the
        // client namespace object.
        test::EnterNamespace client(route_->name("c"));
        if (!client.entered())
            return QStringLiteral("<cannot enter the client namespace>");
        // The environment has to exist before the service, the timeout and the windows are put
        // into services() and registry(), and all of them have to be in place before the window
        // opens.
        test::TestEnvironment env;
        services().icmp = std::make_shared<LinuxIcmpService>();
        // Every hop of the route answers within milliseconds (IPv6 neighbour discovery
        // included); only the silenced router lets its probes run out, and a short wait keeps
        // that under a second.
        services().echoTimeoutMs = TestEchoTimeoutMs;
        registerNettoolsWindows(registry());
        // A QPointer turns null if the window is destroyed while events run, which the wait loop
        // below checks before it asks for busy.
        QPointer<frmPing> window =
            qobject_cast<frmPing*>(registry().show(QStringLiteral("frmPing")));
        window->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(host);
        window->findChild<QLineEdit*>(QStringLiteral("Text4"))->setText(count);
        window->findChild<QPushButton*>(QLatin1String(button))->click();
        // Started after the click, so the time leaves out the building of the window.
        QElapsedTimer clock;
        clock.start();
        // qWait runs the event loop, without which no reply would reach the window. The cap of 60
        // seconds ends the wait for a command that never finishes.
        while (window && window->busy() && clock.elapsed() < 60000)
            QTest::qWait(5);
        if (elapsedMs != nullptr)
            *elapsedMs = clock.elapsed();
        // A message box takes precedence over the output: its text is returned instead, so a
        // failed comparison shows what the window complained about.
        if (!env.dialogs().shown.isEmpty())
            return QStringLiteral("<message: ") + env.dialogs().last().text + u'>';
        return window->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->toPlainText();
    }

    static void socketKinds() {
        QTest::addColumn<bool>("pingSockets");
        QTest::newRow("raw socket") << false;
        QTest::newRow("ping socket") << true;
    }

    static void socketKindsAndFamilies() {
        QTest::addColumn<bool>("pingSockets");
        QTest::addColumn<bool>("v6");
        QTest::newRow("raw socket") << false << false;
        QTest::newRow("ping socket") << true << false;
        QTest::newRow("raw socket, IPv6") << false << true;
        QTest::newRow("ping socket, IPv6") << true << true;
    }

    // sent must not be 0, as the loss is divided by it. The division is of whole numbers and
    // rounds down: 1 sent and 0 received gives 1 lost and 100%, 2 and 2 gives 0 lost and 0%.
    static QString statistics(const QString& host, int sent, int received) {
        return QStringLiteral("Статистика для %1:\n    Пакетов: отправлено = %2, получено = %3, "
                              "потеряно = %4 (%5% потерь)\n")
            .arg(host)
            .arg(sent)
            .arg(received)
            .arg(sent - received)
            .arg((sent - received) * 100 / sent);
    }

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void initTestCase() {
        // Qt Test calls initTestCase before the first init, so the check for warnings has to be
        // switched on here as well.
        velmora::test::failOnUnexpectedWarnings();
        if (::geteuid() != 0)
            QSKIP("building network namespaces needs root");
        route_ = std::make_unique<NamespaceRoute>();
        QString error;
        QVERIFY2(route_->build(&error), qPrintable(error));
        // A route without IPv6 is no failure, only a reason to skip the IPv6 rows. An empty reason
        // is replaced, because an empty noIpv6_ means that IPv6 works.
        if (!route_->buildIpv6(&noIpv6_) && noIpv6_.isEmpty())
            noIpv6_ = QStringLiteral("the route has no IPv6");
    }

    // Qt Test runs only slots without parameters as tests, so this one is called just from the
    // tests themselves.
    void skipWithoutIpv6(bool v6) {
        if (v6 && !noIpv6_.isEmpty())
            QSKIP(qPrintable(QStringLiteral("IPv6 is not available here: ") + noIpv6_));
    }

    // After a run without root route_ is still null, and the reset does nothing.
    void cleanupTestCase() { route_.reset(); }

    void traceListsBothRoutersAndTheDestination_data() { socketKindsAndFamilies(); }
    void traceListsBothRoutersAndTheDestination() {
        QFETCH(bool, pingSockets);
        QFETCH(bool, v6);
        skipWithoutIpv6(v6);
        const QString expected = v6 ? QStringLiteral("Трассировка до fd77:3::2:\n\n"
                                                     "  Hop # 01  fd77:1::1\n"
                                                     "  Hop # 02  fd77:2::2\n"
                                                     "  Hop # 03  fd77:3::2\n"
                                                     "\nRoute Trace has Completed\n\n")
                                    : QStringLiteral("Трассировка до 10.77.3.2:\n\n"
                                                     "  Hop # 01  10.77.1.1\n"
                                                     "  Hop # 02  10.77.2.2\n"
                                                     "  Hop # 03  10.77.3.2\n"
                                                     "\nRoute Trace has Completed\n\n");
        // Command3 starts the trace. The whole text is compared, so an extra hop after the
        // destination would fail too.
        QCOMPARE(runInClient(pingSockets, "Command3",
                             QString::fromLatin1(v6 ? NamespaceRoute::DestinationV6
                                                    : NamespaceRoute::Destination)),
                 expected);
    }

    void pingRepliesAndErrorsFromRouters_data() { socketKindsAndFamilies(); }
    void pingRepliesAndErrorsFromRouters() {
        QFETCH(bool, pingSockets);
        QFETCH(bool, v6);
        skipWithoutIpv6(v6);
        const QString destination =
            QString::fromLatin1(v6 ? NamespaceRoute::DestinationV6 : NamespaceRoute::Destination);
        // Two hops take 2 from the destination's TTL of 64.
        const QString line = QStringLiteral("  Reply from ") +
                             QRegularExpression::escape(destination) +
                             QStringLiteral(": Bytes = 32 RTT = \\d+ms TTL = 62\\n");
        // Addresses and statistics are escaped because their dots, brackets and plus signs would
        // otherwise act as pattern characters. Round trip times differ from run to run, so only
        // their place is checked. The reply line stands twice for the count of 2.
        const QRegularExpression reply(u'^' + line + line +
                                       QRegularExpression::escape(statistics(destination, 2, 2)) +
                                       QStringLiteral("    Время приёма-передачи .*\\n$"));
        const QString replies =
            runInClient(pingSockets, "Command1", destination, QStringLiteral("2"));
        QVERIFY2(reply.match(replies).hasMatch(), qPrintable(replies));

        const QString noSuchNet =
            QString::fromLatin1(v6 ? NamespaceRoute::NoSuchNetV6 : NamespaceRoute::NoSuchNet);
        // The first router answers in place of the unreachable network. Its error gets a reply
        // line but does not count as received: 1 sent, 0 received, 100% lost, and no line of times
        // follows.
        QCOMPARE(runInClient(pingSockets, "Command1", noSuchNet),
                 QStringLiteral("  Reply from ") +
                     QLatin1String(v6 ? NamespaceRoute::Router1v6 : NamespaceRoute::Router1) +
                     QStringLiteral(": Dest Network Not Reachable (11002)\n") +
                     statistics(noSuchNet, 1, 0));
    }

    // ::1 of the client namespace, where the test chooses the socket kind.
    void ipv6LoopbackPingAndTrace_data() { socketKinds(); }
    void ipv6LoopbackPingAndTrace() {
        QFETCH(bool, pingSockets);
        skipWithoutIpv6(true);
        // No router lies between, so the TTL arrives as the full 64, unlike the 62 from the
        // destination behind two routers. The {3} matches the count of 3 passed below.
        static const QRegularExpression reply(
            QStringLiteral("^(  Reply from ::1: Bytes = 32 RTT = \\d+ms TTL = 64\\n){3}") +
            QRegularExpression::escape(statistics(QStringLiteral("::1"), 3, 3)) +
            QStringLiteral("    Время приёма-передачи .*\\n$"));
        const QString replies =
            runInClient(pingSockets, "Command1", QStringLiteral("::1"), QStringLiteral("3"));
        QVERIFY2(reply.match(replies).hasMatch(), qPrintable(replies));
        // The first probe already reaches the destination, so the trace ends after hop 1.
        QCOMPARE(runInClient(pingSockets, "Command3", QStringLiteral("::1")),
                 QStringLiteral("Трассировка до ::1:\n\n  Hop # 01  ::1\n"
                                "\nRoute Trace has Completed\n\n"));
    }

    // Last: the router stays silent from here on. Its three probes wait together, so the
    // trace costs one echo timeout, not three.
    void traceListsASilentRouterAsStar_data() { socketKindsAndFamilies(); }
    void traceListsASilentRouterAsStar() {
        QFETCH(bool, pingSockets);
        QFETCH(bool, v6);
        skipWithoutIpv6(v6);
        QString error;
        // Called again for each row, so it has to succeed on a router that is already silent.
        QVERIFY2(route_->silenceRouter2(&error), qPrintable(error));
        // With a timeout of 400 ms, the check at the end accepts 400 to 999 ms, as 5 * 400 / 2 is
        // 1000. The lower bound proves that the trace did wait for the silent router; three waits
        // in a row would take 1200 ms.
        qint64 elapsedMs = 0;
        const QString output = runInClient(
            pingSockets, "Command3",
            QString::fromLatin1(v6 ? NamespaceRoute::DestinationV6 : NamespaceRoute::Destination),
            QStringLiteral("1"), &elapsedMs);
        // The silent router still takes its place in the list as a star, and the trace goes on to
        // the destination behind it.
        QCOMPARE(output, v6 ? QStringLiteral("Трассировка до fd77:3::2:\n\n"
                                             "  Hop # 01  fd77:1::1\n"
                                             "  Hop # 02  *\n"
                                             "  Hop # 03  fd77:3::2\n"
                                             "\nRoute Trace has Completed\n\n")
                            : QStringLiteral("Трассировка до 10.77.3.2:\n\n"
                                             "  Hop # 01  10.77.1.1\n"
                                             "  Hop # 02  *\n"
                                             "  Hop # 03  10.77.3.2\n"
                                             "\nRoute Trace has Completed\n\n"));
        // Three probes one after another would take three timeouts.
        QVERIFY2(elapsedMs >= TestEchoTimeoutMs && elapsedMs < 5 * TestEchoTimeoutMs / 2,
                 qPrintable(QStringLiteral("the trace took %1 ms").arg(elapsedMs)));
    }
};

// The tests open widgets, so they need a full application object and not the one without a GUI.
QTEST_MAIN(TraceRouteTest)
#include "tst_TraceRoute.moc"
