#include "NamespaceRoute.h"
#include "app/WindowRegistry.h"
#include "nettools/NettoolsWindows.h"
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

// Ping and Trace on real ICMP from a client namespace, through two routers to a destination.
class TraceRouteTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<NamespaceRoute> route_;

    // Runs one command of a fresh ping window from the client namespace; returns Text3.
    QString runInClient(bool pingSockets, const char* button, const QString& host,
                        const QString& count = QStringLiteral("1")) {
        QString error;
        if (!route_->allowPingSockets(pingSockets, &error)) {
            qWarning("%s", qPrintable(error));
            return QStringLiteral("<setup failed>");
        }
        test::EnterNamespace client(route_->name("c"));
        if (!client.entered())
            return QStringLiteral("<cannot enter the client namespace>");
        test::TestEnvironment env;
        services().icmp = std::make_shared<LinuxIcmpService>();
        // Every hop of the route answers within a millisecond; only the silenced router
        // lets its three probes run out, and a short wait keeps that under a second.
        services().echoTimeoutMs = 100;
        registerNettoolsWindows(registry());
        QPointer<frmPing> window =
            qobject_cast<frmPing*>(registry().show(QStringLiteral("frmPing")));
        window->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(host);
        window->findChild<QLineEdit*>(QStringLiteral("Text4"))->setText(count);
        window->findChild<QPushButton*>(QLatin1String(button))->click();
        QElapsedTimer clock;
        clock.start();
        while (window && window->busy() && clock.elapsed() < 60000)
            QTest::qWait(5);
        if (!env.dialogs().shown.isEmpty())
            return QStringLiteral("<message: ") + env.dialogs().last().text + u'>';
        return window->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->toPlainText();
    }

    static void socketKinds() {
        QTest::addColumn<bool>("pingSockets");
        QTest::newRow("raw socket") << false;
        QTest::newRow("ping socket") << true;
    }

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void initTestCase() {
        velmora::test::failOnUnexpectedWarnings();
        if (::geteuid() != 0)
            QSKIP("building network namespaces needs root");
        route_ = std::make_unique<NamespaceRoute>();
        QString error;
        QVERIFY2(route_->build(&error), qPrintable(error));
    }

    void cleanupTestCase() { route_.reset(); }

    void traceListsBothRoutersAndTheDestination_data() { socketKinds(); }
    void traceListsBothRoutersAndTheDestination() {
        QFETCH(bool, pingSockets);
        QCOMPARE(
            runInClient(pingSockets, "Command3", QString::fromLatin1(NamespaceRoute::Destination)),
            QStringLiteral("Трассировка до 10.77.3.2:\n\n"
                           "  Hop # 01  10.77.1.1\n"
                           "  Hop # 02  10.77.2.2\n"
                           "  Hop # 03  10.77.3.2\n"
                           "\nRoute Trace has Completed\n\n"));
    }

    void pingRepliesAndErrorsFromRouters_data() { socketKinds(); }
    void pingRepliesAndErrorsFromRouters() {
        QFETCH(bool, pingSockets);
        // Two hops take 2 from the destination's TTL of 64.
        static const QRegularExpression reply(
            QStringLiteral("^  Reply from 10\\.77\\.3\\.2: Bytes = 32 RTT = \\d+ms TTL = 62\\n"
                           "  Reply from 10\\.77\\.3\\.2: Bytes = 32 RTT = \\d+ms TTL = 62\\n$"));
        const QString replies =
            runInClient(pingSockets, "Command1", QString::fromLatin1(NamespaceRoute::Destination),
                        QStringLiteral("2"));
        QVERIFY2(reply.match(replies).hasMatch(), qPrintable(replies));
        QCOMPARE(
            runInClient(pingSockets, "Command1", QString::fromLatin1(NamespaceRoute::NoSuchNet)),
            QStringLiteral("  Reply from 10.77.1.1: Dest Network Not Reachable (11002)\n"));
    }

    // Last: the router stays silent from here on.
    void traceListsASilentRouterAsStar_data() { socketKinds(); }
    void traceListsASilentRouterAsStar() {
        QFETCH(bool, pingSockets);
        QString error;
        QVERIFY2(route_->silenceRouter2(&error), qPrintable(error));
        QCOMPARE(
            runInClient(pingSockets, "Command3", QString::fromLatin1(NamespaceRoute::Destination)),
            QStringLiteral("Трассировка до 10.77.3.2:\n\n"
                           "  Hop # 01  10.77.1.1\n"
                           "  Hop # 02  *\n"
                           "  Hop # 03  10.77.3.2\n"
                           "\nRoute Trace has Completed\n\n"));
    }
};

QTEST_MAIN(TraceRouteTest)
#include "tst_TraceRoute.moc"
