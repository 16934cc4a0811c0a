/*
 * Drives the ping window through its named widgets and checks the text it writes, the requests it
 * sends and the messages it shows. init puts a fake ICMP service into services() and opens a new
 * window; a test then scripts the replies, fills the boxes and clicks a button, and runAndWait
 * runs the event loop until the window is idle. The fake also records lookups, requests and
 * handles, so tests can see what went on behind the output. The test of the loopback replaces the
 * fake with real sockets.
 */
#include "FakeIcmp.h"
#include "app/Config.h"
#include "app/WindowRegistry.h"
#include "nettools/NettoolsWindows.h"
#include "nettools/ping/PingRules.h"
#include "nettools/ping/frmPing.h"
#include "platform/LinuxIcmp.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <unistd.h>

using namespace velmora;
using velmora::test::FakeIcmpService;

namespace {

const QHostAddress Host(QStringLiteral("10.0.0.1"));
const QHostAddress OtherHost(QStringLiteral("10.0.0.2"));
const QHostAddress Destination(QStringLiteral("10.9.0.200"));
const QHostAddress V6Host(QStringLiteral("2001:db8::5"));

// n is added to the whole address, so it should stay between 0 and 255 to change the last part
// alone: router(10) is 0x0a09000a, 10.9.0.10.
QHostAddress router(int n) {
    return QHostAddress(0x0a090000 + quint32(n)); // 10.9.0.n
}

// A missing or unreadable setting counts as no IPv6. The kernel ends the value with a line break,
// which trimmed removes before the comparison.
bool ipv6Loopback() {
    QFile setting(QStringLiteral("/proc/sys/net/ipv6/conf/lo/disable_ipv6"));
    return setting.open(QIODevice::ReadOnly) && setting.readAll().trimmed() == "0";
}

// The loss is passed in and not computed, so each test states the rounding it expects, such as 66
// for 2 lost of 3. Without times the last line is left out, as for a Ping that got no reply.
QString statistics(const char* host, int sent, int received, int lossPercent,
                   const char* times = nullptr) {
    QString lines = QStringLiteral("Статистика для %1:\n"
                                   "    Пакетов: отправлено = %2, получено = %3, потеряно = %4 "
                                   "(%5% потерь)\n")
                        .arg(QLatin1String(host))
                        .arg(sent)
                        .arg(received)
                        .arg(sent - received)
                        .arg(lossPercent);
    if (times != nullptr)
        lines +=
            QStringLiteral("    Время приёма-передачи (мс): ") + QString::fromUtf8(times) + u'\n';
    return lines;
}

} // namespace

class PingWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::shared_ptr<FakeIcmpService> icmp_;
    // Turns null when the window is destroyed, which the tests that close it wait for.
    QPointer<frmPing> window_;

    // Text1 takes the host, Text2 the TTL, Text4 the count and Text5 the data size. A name that no
    // widget has gives null, and callers use the result unchecked.
    QLineEdit* box(const char* name) { return window_->findChild<QLineEdit*>(QLatin1String(name)); }
    QString output() {
        return window_->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->toPlainText();
    }
    void click(const char* name) { window_->findChild<QPushButton*>(QLatin1String(name))->click(); }
    // Returns false when the time runs out and also when the window is destroyed meanwhile, so
    // true means that the command ended and the window is still there.
    bool runAndWait(const char* button, int timeoutMs = 2000) {
        click(button);
        QElapsedTimer clock;
        clock.start();
        // window_ is tested first on each round, because the events that qWait delivers may delete
        // the window.
        while (window_ && window_->busy() && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return window_ && !window_->busy();
    }

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        // Comes first, since the service and the windows below are registered for this
        // environment.
        env_ = std::make_unique<test::TestEnvironment>();
        icmp_ = std::make_shared<FakeIcmpService>();
        // Numeric addresses need an entry as well, because the window passes them through the
        // lookup like names. A host not entered here is one that cannot be resolved.
        icmp_->hosts.insert(QStringLiteral("10.0.0.1"), Host);
        icmp_->hosts.insert(QStringLiteral("other.example"), OtherHost);
        icmp_->hosts.insert(QStringLiteral("10.9.0.200"), Destination);
        icmp_->hosts.insert(QStringLiteral("v6only.example"), V6Host);
        services().icmp = icmp_;
        registerNettoolsWindows(registry());
        window_ = qobject_cast<frmPing*>(registry().show(QStringLiteral("frmPing")));
        QVERIFY(window_);
    }

    // The environment goes before the test's own reference to the fake, so the fake is still alive
    // while the environment is taken down.
    void cleanup() {
        env_.reset();
        icmp_.reset();
    }

    void opensByNameWithItsControls() {
        QCOMPARE(window_->objectName(), QStringLiteral("frmPing"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Пинг "));
        QCOMPARE(box("Text1")->text(), config::PingDefaultHost);
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("Label3"))->text(),
                 QStringLiteral("Требуемое время (секунды)"));
        // findChild compares names exactly, so the mix of Command and command has to be kept.
        for (const auto& [name, caption] :
             {std::pair{"Command1", "Пинговать"}, std::pair{"Command3", "Трасировать"},
              std::pair{"command2", "Отмена"}, std::pair{"command4", "Отмена"}})
            QCOMPARE(window_->findChild<QPushButton*>(QLatin1String(name))->text(),
                     QString::fromUtf8(caption));
        QVERIFY(window_->findChild<QLineEdit*>(QStringLiteral("Дфиуд3")));
        // Every caption shows whole.
        for (const QLabel* label : window_->findChildren<QLabel*>())
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <=
                         label->contentsRect().width(),
                     qPrintable(label->objectName()));
    }

    void replyLines_data() {
        QTest::addColumn<EchoReply>("reply");
        QTest::addColumn<QString>("line");
        // The arguments are the sender, the status, the round trip time, the number of bytes and
        // the TTL. Status 0 is a success; for other statuses the line shows a text and the number
        // instead of the last three.
        QTest::newRow("success") << FakeIcmpService::reply(Host, 0, 15, 32, 57)
                                 << QStringLiteral("  Reply from 10.0.0.1: Bytes = 32 RTT = 15ms "
                                                   "TTL = 57");
        QTest::newRow("host unreachable")
            << FakeIcmpService::reply(QHostAddress(QStringLiteral("192.168.1.1")), 11003)
            << QStringLiteral("  Reply from 192.168.1.1: Dest Host Not Reachable (11003)");
        // The text of this status begins with a blank itself, so two blanks follow the colon.
        QTest::newRow("leading blank")
            << FakeIcmpService::reply(Host, 11018)
            << QStringLiteral("  Reply from 10.0.0.1:  Bad Destination (11018)");
        QTest::newRow("unknown status") << FakeIcmpService::reply(Host, 4242)
                                        << QStringLiteral("  Reply from 10.0.0.1: Unknown Status "
                                                          "(4242)");
        // A default EchoReply is a request that ran out of time. It names no sender, and its line
        // has no indent.
        QTest::newRow("timeout") << EchoReply{} << QStringLiteral("ICMP Request Timeout");
    }

    void replyLines() {
        QFETCH(EchoReply, reply);
        QFETCH(QString, line);
        // A reply of another status first: an unknown status must not borrow its text.
        icmp_->replies.enqueue(FakeIcmpService::reply(Host, 11013));
        // The replies are used in the order they were queued, one for each of the two requests, so
        // the row's reply gives the second line.
        icmp_->replies.enqueue(reply);
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        box("Text4")->setText(QStringLiteral("2"));
        QVERIFY(runAndWait("Command1"));
        const QString lines =
            QStringLiteral("  Reply from 10.0.0.1: TTL Exprd in Transit (11013)\n") + line + u'\n';
        // Only the beginning is compared, because the numbers in the statistics differ from row to
        // row.
        QVERIFY2(output().startsWith(lines + QStringLiteral("Статистика для 10.0.0.1:\n")),
                 qPrintable(output()));
    }

    void statisticsEndAPing_data() {
        QTest::addColumn<QList<EchoReply>>("replies");
        QTest::addColumn<QString>("block");
        const auto ok = [](quint32 rtt) { return FakeIcmpService::reply(Host, 0, rtt, 32, 64); };
        // The average of 15, 20 and 16 is 51 / 3 = 17, and the order of arrival has no effect on
        // the least and the greatest.
        QTest::newRow("all answered")
            << QList<EchoReply>{ok(15), ok(20), ok(16)}
            << statistics("10.0.0.1", 3, 3, 0, "минимальное = 15, среднее = 17, максимальное = 20");
        // Only one of the three counts as received, so the loss is 2 * 100 / 3 = 66 after rounding
        // down. The error from the router adds no time, which leaves 7 for all three values.
        QTest::newRow("errors are not received, loss rounded down")
            << QList<EchoReply>{FakeIcmpService::reply(router(1), 11003), ok(7), EchoReply{}}
            << statistics("10.0.0.1", 3, 1, 66, "минимальное = 7, среднее = 7, максимальное = 7");
    }

    void statisticsEndAPing() {
        QFETCH(QList<EchoReply>, replies);
        QFETCH(QString, block);
        for (const EchoReply& reply : replies)
            icmp_->replies.enqueue(reply);
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        // One request for each queued reply; a larger count would run past the script and add
        // timeouts.
        box("Text4")->setText(QString::number(replies.size()));
        QVERIFY(runAndWait("Command1"));
        QVERIFY2(output().endsWith(block), qPrintable(output()));
        // The statistics come once at the end and not after each reply.
        QCOMPARE(output().count(QStringLiteral("Статистика")), 1);
    }

    void boxesAreCheckedAndPingAppends() {
        window_->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))
            ->setPlainText(QStringLiteral("earlier\n"));
        // The blanks around the address must be gone by the time of the lookup, as the recorded
        // lookup below shows.
        box("Text1")->setText(QStringLiteral("  10.0.0.1 "));
        box("Text2")->setText(QStringLiteral("300"));
        box("Text4")->setText(QStringLiteral("3"));
        // 300 and 10 lie outside the accepted ranges, so the window has to write the nearest
        // limits, 255 and 32, back into the boxes and send with those.
        box("Text5")->setText(QStringLiteral("10"));
        QVERIFY(runAndWait("Command1"));

        QCOMPARE(icmp_->lookups, QStringList{QStringLiteral("10.0.0.1")});
        QCOMPARE(box("Text2")->text(), QStringLiteral("255"));
        QCOMPARE(box("Text5")->text(), QStringLiteral("32"));
        // The label starts with a caption and shows the resolved address once a command has run.
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("Label3"))->text(),
                 QStringLiteral("10.0.0.1"));
        QCOMPARE(icmp_->requests.size(), 3);
        for (const EchoRequest& r : icmp_->requests) {
            QCOMPARE(r.destination, Host);
            QCOMPARE(r.ttl, 255);
            QCOMPARE(r.timeoutMs, 2700);
            // The data runs from a to w, 23 letters, and starts again with a to i, 9 more, which
            // makes the 32 bytes of the corrected size.
            QCOMPARE(r.data, QByteArray("abcdefghijklmnopqrstuvwabcdefghi"));
        }
        // Nothing answered: no line of times.
        QCOMPARE(output(), QStringLiteral("earlier\n") +
                               QStringLiteral("ICMP Request Timeout\n").repeated(3) +
                               statistics("10.0.0.1", 3, 0, 100));
        // The handle has to be closed when the command ends, not only when the window goes.
        QCOMPARE(icmp_->openHandles, 0);
    }

    void validation_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("value");
        // Each row gives the typed text, the text expected back in the box, and the number
        // expected from that corrected text.
        const auto row = [](const char* name, const char* which, const char* text,
                            const char* checked, int value) {
            QTest::newRow(name) << QString::fromLatin1(which) << QString::fromLatin1(text)
                                << QString::fromLatin1(checked) << value;
        };
        row("ttl below", "Text2", "1", "2", 2);
        row("ttl above", "Text2", "300", "255", 255);
        // Text that is no number falls back to a fixed value for each box: 255 for the TTL, which
        // is its upper limit, but 32 for the size and 1 for the count, which are their lower
        // limits.
        row("ttl empty", "Text2", "", "255", 255);
        row("ttl letters", "Text2", "ab", "255", 255);
        // A text that is in range stays exactly as typed, blanks included; only the number drops
        // them.
        row("ttl blanks kept", "Text2", " 64 ", " 64 ", 64);
        // A fraction also stays in the box, and its number is rounded with halves going to the
        // even neighbour: 2.5 gives 2, while 127.5 gives 128.
        row("ttl half to even", "Text2", "2.5", "2.5", 2);
        row("size below", "Text5", "10", "32", 32);
        row("size above", "Text5", "500", "128", 128);
        row("size empty", "Text5", "", "32", 32);
        row("size letters", "Text5", "many", "32", 32);
        row("size half to even", "Text5", "32.5", "32.5", 32);
        row("size half up to even", "Text5", "127.5", "127.5", 128);
        row("count zero", "Text4", "0", "1", 1);
        row("count empty", "Text4", "", "1", 1);
        row("count letters", "Text4", "x", "1", 1);
        row("count half to even", "Text4", "2.5", "2.5", 2);
        // The count is held to the largest signed number of 16 bits, 32767.
        row("count above 16 bits", "Text4", "40000", "32767", 32767);
        // A trace has no use for a count, so even a valid 5 is set back to 1.
        row("count while tracing", "trace", "5", "1", 1);
    }

    void validation() {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(QString, checked);
        QFETCH(int, value);
        QString got;
        int gotValue = 0;
        // The names Text2 and Text5 select the check for that box. The remaining rows are counts,
        // where trace is not a box but sets the flag for a running trace.
        if (which == u"Text2") {
            got = ping::checkedTtlText(text);
            // The number is taken from the corrected text and not from the typed one, so the two
            // functions are tested as the chain in which the second relies on the first.
            gotValue = ping::ttlOf(got);
        } else if (which == u"Text5") {
            got = ping::checkedSizeText(text);
            gotValue = ping::sizeOf(got);
        } else {
            got = ping::checkedCountText(text, which == u"trace");
            gotValue = ping::countOf(got);
        }
        QCOMPARE(got, checked);
        QCOMPARE(gotValue, value);
    }

    void traceListsHopsByTtlAndStarsSilentOnes() {
        // This text has to be gone at the end, since a Trace starts with an empty output while a
        // Ping appends to it.
        window_->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))
            ->setPlainText(QStringLiteral("old"));
        box("Text1")->setText(QStringLiteral("10.9.0.200"));
        box("Text4")->setText(QStringLiteral("7"));
        // Hop 2 never answers; the destination is 11 hops away.
        icmp_->answer = [](const EchoRequest& request) {
            if (request.ttl == 2)
                return EchoReply{};
            // Larger TTLs would reach the destination too, so only the list of requests below
            // shows that the trace stops at 11.
            if (request.ttl >= 11)
                return FakeIcmpService::reply(Destination, 0, 1, 32, 54);
            return FakeIcmpService::reply(router(request.ttl), 11013);
        };
        QVERIFY(runAndWait("Command3"));

        QList<int> ttls;
        for (const EchoRequest& r : icmp_->requests)
            ttls.append(r.ttl);
        QList<int> expectedTtls;
        // Three probes go out for each TTL, also where a router answers: 33 requests in all, in
        // rising order.
        for (int ttl = 1; ttl <= 11; ++ttl)
            expectedTtls << ttl << ttl << ttl;
        QCOMPARE(ttls, expectedTtls);
        QString expected = QStringLiteral("Трассировка до 10.9.0.200:\n\n"
                                          "  Hop # 01  10.9.0.1\n"
                                          "  Hop # 02  *\n");
        // hopLine ends its lines with CrLf, while toPlainText separates lines with a plain line
        // feed, so the ends are converted before the comparison.
        for (int ttl = 3; ttl <= 10; ++ttl)
            expected += ping::hopLine(ttl, ping::addressText(router(ttl)))
                            .replace(ping::CrLf, QStringLiteral("\n"));
        expected += QStringLiteral("  Hop # 11  10.9.0.200\n\nRoute Trace has Completed\n\n");
        QCOMPARE(output(), expected);
        // The expected lines for hops 3 to 10 come from hopLine itself, so one of them is also
        // checked against a fixed text. Hop 10 shows that a number of two digits gets no leading
        // zero.
        QVERIFY(output().contains(QStringLiteral("\n  Hop # 10  10.9.0.10\n")));
        // The 7 typed above was replaced by the count that a trace uses.
        QCOMPARE(box("Text4")->text(), QStringLiteral("1"));
        QCOMPARE(icmp_->openHandles, 0);
    }

    void probesOfOneTtlGoOutTogether() {
        // A silent fake leaves requests pending, unlike an empty EchoReply, which ends one as
        // timed out. The trace therefore cannot move on to the next TTL.
        icmp_->silent = true;
        box("Text1")->setText(QStringLiteral("10.9.0.200"));
        click("Command3");
        QTRY_COMPARE(icmp_->requests.size(), ping::ProbesPerSilentHop);
        // The count could reach the right value on its way to a larger one, so it is read again
        // after a pause in which further probes would show up.
        QTest::qWait(50);
        QCOMPARE(icmp_->requests.size(), ping::ProbesPerSilentHop);
        for (const EchoRequest& r : icmp_->requests)
            QCOMPARE(r.ttl, 1);
    }

    void ipv6DestinationGetsAnIpv6Handle() {
        box("Text1")->setText(QStringLiteral("v6only.example"));
        box("Text4")->setText(QStringLiteral("2"));
        icmp_->replies.enqueue(FakeIcmpService::reply(V6Host, 0, 3, 32, 60));
        icmp_->replies.enqueue(
            FakeIcmpService::reply(QHostAddress(QStringLiteral("2001:db8:0:1::1")), 11003));
        QVERIFY(runAndWait("Command1"));
        // One handle serves both requests, and its family comes from the resolved address, as the
        // name typed in the box does not tell it.
        QCOMPARE(icmp_->openedFamilies, QList{QAbstractSocket::IPv6Protocol});
        QCOMPARE(icmp_->requests.first().destination, V6Host);
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("Label3"))->text(),
                 QStringLiteral("2001:db8::5"));
        // The error from the router takes a line but no time: 1 of 2 received gives 50%, and the
        // single time of 3 ms is least, average and greatest at once.
        QCOMPARE(output(),
                 QStringLiteral("  Reply from 2001:db8::5: Bytes = 32 RTT = 3ms TTL = 60\n"
                                "  Reply from 2001:db8:0:1::1: Dest Host Not Reachable (11003)\n") +
                     statistics("2001:db8::5", 2, 1, 50,
                                "минимальное = 3, среднее = 3, максимальное = 3"));
    }

    void unresolvedHostEndsTheCommand() {
        // A first command resolves; the second host does not, and nothing goes to the first.
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        QVERIFY(runAndWait("Command1"));
        // The first command sent its requests, so the test compares with their number and not with
        // zero.
        const qsizetype before = icmp_->requests.size();
        box("Text1")->setText(QStringLiteral("nowhere.invalid"));
        // Ping and Trace are both tried, and each has to end and leave the window idle.
        for (const char* command : {"Command1", "Command3"})
            QVERIFY(runAndWait(command));
        QCOMPARE(icmp_->requests.size(), before);
        // The one handle belongs to the first command. The failed ones end at the lookup and do
        // not open any.
        QCOMPARE(icmp_->opened, 1);
        const auto shown = env_->dialogs().messages();
        // One message for each failed command; the first command showed none.
        QCOMPARE(shown.size(), 2);
        for (const auto& m : shown) {
            QCOMPARE(m.text, QStringLiteral("Winsock Error 11001"));
            QCOMPARE(m.title, QStringLiteral("DI4032-RODUDove"));
            QCOMPARE(m.buttons, DialogButtons::Ok);
            QCOMPARE(m.icon, DialogIcon::None);
        }
        // The text of the first Ping is gone by now, and the failed commands leave none of their
        // own.
        QCOMPARE(output(), QString());
    }

    void unopenedHandleSaysWhyAndEnds() {
        // The text makes the fake refuse to open a handle. It goes to the output, while the
        // message box shows a fixed text of the window.
        icmp_->openFailure = QStringLiteral("No permission to send ICMP.");
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        QVERIFY(runAndWait("Command1"));
        QCOMPARE(env_->dialogs().messages().size(), 1);
        QCOMPARE(env_->dialogs().last().text, QStringLiteral("Unable to Create File Handle"));
        QCOMPARE(env_->dialogs().last().title, QStringLiteral("RARivo32"));
        // No statistics follow, as nothing was sent and there is no count to divide by.
        QCOMPARE(output(), QStringLiteral("No permission to send ICMP.\n"));
        QVERIFY(icmp_->requests.isEmpty());
    }

    void emptyAddressProbesTheLocalHost() {
        // gethostname may leave a shortened name without its end mark. The zeroed array and the
        // length reduced by one make sure that there is one.
        char name[256] = {};
        QCOMPARE(::gethostname(name, sizeof name - 1), 0);
        box("Text1")->setText(QString());
        // Only the lookup matters here: the command may end in any way as long as the window
        // becomes idle.
        QVERIFY(runAndWait("Command1"));
        QCOMPARE(box("Text1")->text(), QString::fromLocal8Bit(name));
        QCOMPARE(icmp_->lookups, QStringList{QString::fromLocal8Bit(name)});
    }

    void newCommandOrClosingStopsTheRunningOne() {
        // The first request stays pending, so just one of the five goes out and the Ping is still
        // running when the next command starts.
        icmp_->silent = true;
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        box("Text4")->setText(QStringLiteral("5"));
        click("Command1");
        QTRY_COMPARE(icmp_->requests.size(), 1);
        QVERIFY(window_->busy());

        // Applies to the requests of the new command; the pending one of the old command still
        // gets no answer and has to be given up.
        icmp_->silent = false;
        box("Text1")->setText(QStringLiteral("other.example"));
        box("Text4")->setText(QStringLiteral("1"));
        icmp_->replies.enqueue(FakeIcmpService::reply(OtherHost, 0, 2, 32, 64));
        QVERIFY(runAndWait("Command1"));
        // Each command opened its own handle, and both are closed again, the one of the stopped
        // Ping included.
        QCOMPARE(icmp_->opened, 2);
        QCOMPARE(icmp_->openHandles, 0);
        // The stopped Ping counts its one request, unanswered.
        QCOMPARE(
            output(),
            statistics("10.0.0.1", 1, 0, 100) +
                QStringLiteral("  Reply from 10.0.0.2: Bytes = 32 RTT = 2ms TTL = 64\n") +
                statistics("10.0.0.2", 1, 1, 0, "минимальное = 2, среднее = 2, максимальное = 2"));

        icmp_->silent = true;
        click("Command3");
        // The open handle is the sign that the trace is under way, so that the window is closed in
        // the middle of it.
        QTRY_COMPARE(icmp_->openHandles, 1);
        // command2 has the same caption but only empties the output; this button closes the
        // window. The window is deleted from the event loop, so the test waits for the pointer to
        // turn null.
        click("command4");
        QTRY_VERIFY(!window_);
        QCOMPARE(icmp_->openHandles, 0);
        // The registry must not keep an entry for the deleted window.
        QVERIFY(!registry().find(QStringLiteral("frmPing")));
    }

    void command2EmptiesTheOutput() {
        window_->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))
            ->setPlainText(QStringLiteral("x\ny"));
        click("command2");
        QCOMPARE(output(), QString());
    }

    void realPingAndTraceOfLoopback_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("names");
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("IPv6") << QStringLiteral("::1") << false;
        // From the hosts file: no query leaves the machine.
        QTest::newRow("IPv4 with names") << QStringLiteral("127.0.0.1") << true;
    }

    void realPingAndTraceOfLoopback() {
        QFETCH(QString, host);
        QFETCH(bool, names);
        const auto family = QHostAddress(host).protocol();
        if (family == QAbstractSocket::IPv6Protocol && !ipv6Loopback())
            QSKIP("IPv6 is disabled on this machine's loopback (net.ipv6.conf.lo.disable_ipv6)");
        // The window from init is already open, so the test relies on it asking services() for the
        // service when a command starts.
        services().icmp = std::make_shared<LinuxIcmpService>();
        QString why;
        // Opened once beforehand and not used further, so that a system which refuses ICMP sockets
        // skips the test instead of failing in the Ping.
        if (!services().icmp->open(family, &why))
            QSKIP(qPrintable(QStringLiteral("no ICMP socket here: ") + why));
        if (names)
            window_->findChild<QCheckBox*>(QStringLiteral("chkNames"))->click();
        // The name is added where an answering address is shown. The statistics and the heading of
        // the trace keep the host as typed, which is why host is used for them below.
        const QString shown = names ? host + QStringLiteral(" (localhost)") : host;
        box("Text1")->setText(host);
        box("Text5")->setText(QStringLiteral("32"));
        box("Text4")->setText(QStringLiteral("3"));
        box("Text2")->setText(QStringLiteral("64"));
        QVERIFY(runAndWait("Command1", 10000));

        const QStringList lines = output().split(u'\n', Qt::SkipEmptyParts);
        // Three replies, two lines of statistics and one line of times; empty parts are dropped,
        // so the line break at the end adds none.
        QCOMPARE(lines.size(), 6);
        const QRegularExpression reply(QStringLiteral("^  Reply from ") +
                                       QRegularExpression::escape(shown) +
                                       QStringLiteral(": Bytes = 32 RTT = (\\d+)ms TTL = 64$"));
        QList<int> times;
        for (const QString& line : lines.mid(0, 3)) {
            const auto match = reply.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            times.append(match.captured(1).toInt());
        }
        // After sorting, the first time is the least and the last the greatest. The average is
        // rounded down like that of the window: 0, 0 and 1 ms give 0.
        std::sort(times.begin(), times.end());
        // The split removed the line breaks, so they are put back between the lines and after the
        // last one.
        QCOMPARE(lines.mid(3).join(u'\n') + u'\n',
                 statistics(host.toLatin1().constData(), 3, 3, 0,
                            QStringLiteral("минимальное = %1, среднее = %2, максимальное = %3")
                                .arg(times[0])
                                .arg((times[0] + times[1] + times[2]) / 3)
                                .arg(times[2])
                                .toUtf8()
                                .constData()));

        QVERIFY(runAndWait("Command3", 10000));
        // Comparing the whole output also shows that the trace removed the text of the Ping before
        // it.
        QCOMPARE(output(), QStringLiteral("Трассировка до ") + host +
                               QStringLiteral(":\n\n  Hop # 01  ") + shown +
                               QStringLiteral("\n\nRoute Trace has Completed\n\n"));
    }

    void namesBoxIsKeptInTheSettings() {
        auto* names = window_->findChild<QCheckBox*>(QStringLiteral("chkNames"));
        QCOMPARE(names->text(), QStringLiteral("Имена узлов"));
        QVERIFY(!names->isChecked());
        names->click();
        // The setting is written at the click itself, before the window closes.
        QCOMPARE(env_->settings().GetSetting(QStringLiteral("Ping"), QStringLiteral("names"), {}),
                 QStringLiteral("True"));
        window_->close();
        // The old window has to be gone before the next show, so that a new one is built and its
        // box can get its state only from the settings.
        QTRY_VERIFY(!window_);
        window_ = qobject_cast<frmPing*>(registry().show(QStringLiteral("frmPing")));
        QVERIFY(window_->findChild<QCheckBox*>(QStringLiteral("chkNames"))->isChecked());
        window_->findChild<QCheckBox*>(QStringLiteral("chkNames"))->click();
        // Switching the box off stores a value of its own and does not just remove the setting.
        QCOMPARE(env_->settings().GetSetting(QStringLiteral("Ping"), QStringLiteral("names"), {}),
                 QStringLiteral("False"));
    }
};

QTEST_MAIN(PingWindowTest)
#include "tst_frmPing.moc"
