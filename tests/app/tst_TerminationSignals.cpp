#include "app/TerminationSignals.h"
#include "support/Wait.h"
#include "support/Warnings.h"

#include <QTest>
#include <csignal>

using namespace velmora;

class tst_TerminationSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    // Each of the signals that end a program reaches the event loop as a call, in place of
    // ending the process; once the watcher is gone, the signal's own action is back.
    void signalsBecomeACallInTheEventLoop_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalsBecomeACallInTheEventLoop() {
        QFETCH(int, signal);
        int received = 0;
        {
            TerminationSignals watcher([&](int number) { received = number; });
            QVERIFY(watcher.installed());
            QCOMPARE(std::raise(signal), 0);
            QCOMPARE(received, 0); // not inside the handler
            QVERIFY(test::waitUntil([&] { return received != 0; }));
            QCOMPARE(received, signal);
        }
        struct sigaction now {};
        QCOMPARE(::sigaction(signal, nullptr, &now), 0);
        QVERIFY(now.sa_handler == SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(tst_TerminationSignals)
#include "tst_TerminationSignals.moc"
