#include "FakeIcmp.h"
#include "app/Config.h"
#include "app/WindowRegistry.h"
#include "nettools/NettoolsWindows.h"
#include "nettools/ping/PingRules.h"
#include "nettools/ping/frmPing.h"
#include "platform/LinuxIcmp.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <unistd.h>

using namespace velmora;
using velmora::test::FakeIcmpService;

namespace {

constexpr quint32 Host = 0x0a000001;        // 10.0.0.1
constexpr quint32 OtherHost = 0x0a000002;   // 10.0.0.2
constexpr quint32 Destination = 0x0a0900c8; // 10.9.0.200

quint32 router(int n) {
    return 0x0a090000 + quint32(n); // 10.9.0.n
}

} // namespace

class PingWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::shared_ptr<FakeIcmpService> icmp_;
    QPointer<frmPing> window_;

    QLineEdit* box(const char* name) { return window_->findChild<QLineEdit*>(QLatin1String(name)); }
    QString output() {
        return window_->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))->toPlainText();
    }
    void click(const char* name) { window_->findChild<QPushButton*>(QLatin1String(name))->click(); }
    bool runAndWait(const char* button, int timeoutMs = 2000) {
        click(button);
        QElapsedTimer clock;
        clock.start();
        while (window_ && window_->busy() && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return window_ && !window_->busy();
    }

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env_ = std::make_unique<test::TestEnvironment>();
        icmp_ = std::make_shared<FakeIcmpService>();
        icmp_->hosts.insert(QStringLiteral("10.0.0.1"), Host);
        icmp_->hosts.insert(QStringLiteral("other.example"), OtherHost);
        icmp_->hosts.insert(QStringLiteral("10.9.0.200"), Destination);
        services().icmp = icmp_;
        registerNettoolsWindows(registry());
        window_ = qobject_cast<frmPing*>(registry().show(QStringLiteral("frmPing")));
        QVERIFY(window_);
    }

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
        for (const auto& [name, caption] :
             {std::pair{"Command1", "Пинговать"}, std::pair{"Command3", "Трасировать"},
              std::pair{"command2", "Отмена"}, std::pair{"command4", "Отмена"}})
            QCOMPARE(window_->findChild<QPushButton*>(QLatin1String(name))->text(),
                     QString::fromUtf8(caption));
        QVERIFY(window_->findChild<QLineEdit*>(QStringLiteral("Дфиуд3")));
    }

    void replyLines_data() {
        QTest::addColumn<EchoReply>("reply");
        QTest::addColumn<QString>("line");
        QTest::newRow("success") << FakeIcmpService::reply(Host, 0, 15, 32, 57)
                                 << QStringLiteral("  Reply from 10.0.0.1: Bytes = 32 RTT = 15ms "
                                                   "TTL = 57");
        QTest::newRow("host unreachable")
            << FakeIcmpService::reply(0xc0a80101, 11003)
            << QStringLiteral("  Reply from 192.168.1.1: Dest Host Not Reachable (11003)");
        QTest::newRow("leading blank")
            << FakeIcmpService::reply(Host, 11018)
            << QStringLiteral("  Reply from 10.0.0.1:  Bad Destination (11018)");
        QTest::newRow("unknown status") << FakeIcmpService::reply(Host, 4242)
                                        << QStringLiteral("  Reply from 10.0.0.1: Unknown Status "
                                                          "(4242)");
        QTest::newRow("timeout") << EchoReply{} << QStringLiteral("ICMP Request Timeout");
    }

    void replyLines() {
        QFETCH(EchoReply, reply);
        QFETCH(QString, line);
        // A reply of another status first: an unknown status must not borrow its text.
        icmp_->replies.enqueue(FakeIcmpService::reply(Host, 11013));
        icmp_->replies.enqueue(reply);
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        box("Text4")->setText(QStringLiteral("2"));
        QVERIFY(runAndWait("Command1"));
        QCOMPARE(output(), QStringLiteral("  Reply from 10.0.0.1: TTL Exprd in Transit (11013)\n") +
                               line + u'\n');
    }

    void boxesAreCheckedAndPingAppends() {
        window_->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))
            ->setPlainText(QStringLiteral("earlier\n"));
        box("Text1")->setText(QStringLiteral("  10.0.0.1 "));
        box("Text2")->setText(QStringLiteral("300"));
        box("Text4")->setText(QStringLiteral("3"));
        box("Text5")->setText(QStringLiteral("10"));
        QVERIFY(runAndWait("Command1"));

        QCOMPARE(icmp_->lookups, QStringList{QStringLiteral("10.0.0.1")});
        QCOMPARE(box("Text2")->text(), QStringLiteral("255"));
        QCOMPARE(box("Text5")->text(), QStringLiteral("32"));
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("Label3"))->text(),
                 QStringLiteral("10.0.0.1"));
        QCOMPARE(icmp_->requests.size(), 3);
        for (const EchoRequest& r : icmp_->requests) {
            QCOMPARE(r.destination, Host);
            QCOMPARE(r.ttl, 255);
            QCOMPARE(r.timeoutMs, 2700);
            QCOMPARE(r.data, QByteArray("abcdefghijklmnopqrstuvwabcdefghi"));
        }
        QCOMPARE(output(), QStringLiteral("earlier\n") +
                               QStringLiteral("ICMP Request Timeout\n").repeated(3));
        QCOMPARE(icmp_->openHandles, 0);
    }

    void validation_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("value");
        const auto row = [](const char* name, const char* which, const char* text,
                            const char* checked, int value) {
            QTest::newRow(name) << QString::fromLatin1(which) << QString::fromLatin1(text)
                                << QString::fromLatin1(checked) << value;
        };
        row("ttl below", "Text2", "1", "2", 2);
        row("ttl above", "Text2", "300", "255", 255);
        row("ttl empty", "Text2", "", "255", 255);
        row("ttl letters", "Text2", "ab", "255", 255);
        row("ttl blanks kept", "Text2", " 64 ", " 64 ", 64);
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
        row("count above 16 bits", "Text4", "40000", "32767", 32767);
        row("count while tracing", "trace", "5", "1", 1);
    }

    void validation() {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(QString, checked);
        QFETCH(int, value);
        QString got;
        int gotValue = 0;
        if (which == u"Text2") {
            got = ping::checkedTtlText(text);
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
        window_->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))
            ->setPlainText(QStringLiteral("old"));
        box("Text1")->setText(QStringLiteral("10.9.0.200"));
        box("Text4")->setText(QStringLiteral("7"));
        icmp_->replies.enqueue(FakeIcmpService::reply(router(1), 11013));
        for (int i = 0; i < ping::ProbesPerSilentHop; ++i)
            icmp_->replies.enqueue(EchoReply{});
        for (int ttl = 3; ttl <= 10; ++ttl)
            icmp_->replies.enqueue(FakeIcmpService::reply(router(ttl), 11013));
        icmp_->replies.enqueue(FakeIcmpService::reply(Destination, 0, 1, 32, 54));
        icmp_->replies.enqueue(FakeIcmpService::reply(router(99), 11013)); // never asked for
        QVERIFY(runAndWait("Command3"));

        QList<int> ttls;
        for (const EchoRequest& r : icmp_->requests)
            ttls.append(r.ttl);
        QCOMPARE(ttls, QList<int>({1, 2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        QString expected = QStringLiteral("Трассировка до 10.9.0.200:\n\n"
                                          "  Hop # 01  10.9.0.1\n"
                                          "  Hop # 02  *\n");
        for (int ttl = 3; ttl <= 10; ++ttl)
            expected += ping::hopLine(ttl, ping::dotted(router(ttl)))
                            .replace(ping::CrLf, QStringLiteral("\n"));
        expected += QStringLiteral("  Hop # 11  10.9.0.200\n\nRoute Trace has Completed\n\n");
        QCOMPARE(output(), expected);
        QVERIFY(output().contains(QStringLiteral("\n  Hop # 10  10.9.0.10\n")));
        QCOMPARE(box("Text4")->text(), QStringLiteral("1"));
        QCOMPARE(icmp_->openHandles, 0);
    }

    void unresolvedHostEndsTheCommand() {
        // A first command resolves; the second host does not, and nothing goes to the first.
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        QVERIFY(runAndWait("Command1"));
        const qsizetype before = icmp_->requests.size();
        box("Text1")->setText(QStringLiteral("nowhere.invalid"));
        for (const char* command : {"Command1", "Command3"})
            QVERIFY(runAndWait(command));
        QCOMPARE(icmp_->requests.size(), before);
        QCOMPARE(icmp_->opened, 1);
        const auto shown = env_->dialogs().messages();
        QCOMPARE(shown.size(), 2);
        for (const auto& m : shown) {
            QCOMPARE(m.text, QStringLiteral("Winsock Error 11001"));
            QCOMPARE(m.title, QStringLiteral("DI4032-RODUDove"));
            QCOMPARE(m.buttons, DialogButtons::Ok);
            QCOMPARE(m.icon, DialogIcon::None);
        }
        QCOMPARE(output(), QString());
    }

    void unopenedHandleSaysWhyAndEnds() {
        icmp_->openFailure = QStringLiteral("No permission to send ICMP.");
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        QVERIFY(runAndWait("Command1"));
        QCOMPARE(env_->dialogs().messages().size(), 1);
        QCOMPARE(env_->dialogs().last().text, QStringLiteral("Unable to Create File Handle"));
        QCOMPARE(env_->dialogs().last().title, QStringLiteral("RARivo32"));
        QCOMPARE(output(), QStringLiteral("No permission to send ICMP.\n"));
        QVERIFY(icmp_->requests.isEmpty());
    }

    void emptyAddressProbesTheLocalHost() {
        char name[256] = {};
        QCOMPARE(::gethostname(name, sizeof name - 1), 0);
        box("Text1")->setText(QString());
        QVERIFY(runAndWait("Command1"));
        QCOMPARE(box("Text1")->text(), QString::fromLocal8Bit(name));
        QCOMPARE(icmp_->lookups, QStringList{QString::fromLocal8Bit(name)});
    }

    void newCommandOrClosingStopsTheRunningOne() {
        icmp_->silent = true;
        box("Text1")->setText(QStringLiteral("10.0.0.1"));
        box("Text4")->setText(QStringLiteral("5"));
        click("Command1");
        QTRY_COMPARE(icmp_->requests.size(), 1);
        QVERIFY(window_->busy());

        icmp_->silent = false;
        box("Text1")->setText(QStringLiteral("other.example"));
        box("Text4")->setText(QStringLiteral("1"));
        icmp_->replies.enqueue(FakeIcmpService::reply(OtherHost, 0, 2, 32, 64));
        QVERIFY(runAndWait("Command1"));
        QCOMPARE(icmp_->opened, 2);
        QCOMPARE(icmp_->openHandles, 0);
        QCOMPARE(output(),
                 QStringLiteral("  Reply from 10.0.0.2: Bytes = 32 RTT = 2ms TTL = 64\n"));

        icmp_->silent = true;
        click("Command3");
        QTRY_COMPARE(icmp_->openHandles, 1);
        click("command4");
        QTRY_VERIFY(!window_);
        QCOMPARE(icmp_->openHandles, 0);
        QVERIFY(!registry().find(QStringLiteral("frmPing")));
    }

    void command2EmptiesTheOutput() {
        window_->findChild<QPlainTextEdit*>(QStringLiteral("Text3"))
            ->setPlainText(QStringLiteral("x\ny"));
        click("command2");
        QCOMPARE(output(), QString());
    }

    void realPingOfLoopback() {
        services().icmp = std::make_shared<LinuxIcmpService>();
        QString why;
        if (!services().icmp->open(&why))
            QSKIP(qPrintable(QStringLiteral("no ICMP socket here: ") + why));
        box("Text1")->setText(QStringLiteral("127.0.0.1"));
        box("Text5")->setText(QStringLiteral("32"));
        box("Text4")->setText(QStringLiteral("3"));
        box("Text2")->setText(QStringLiteral("64"));
        QVERIFY(runAndWait("Command1", 10000));
        const QStringList lines = output().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        static const QRegularExpression pattern(
            QStringLiteral("^  Reply from 127\\.0\\.0\\.1: Bytes = 32 RTT = \\d+ms TTL = 64$"));
        for (const QString& line : lines)
            QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
    }
};

QTEST_MAIN(PingWindowTest)
#include "tst_frmPing.moc"
