#include "FtpWindowFixture.h"
#include "platform/CurlFtp.h"
#include "support/FileBytes.h"
#include "support/ScriptedFtpServer.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

using namespace velmora;
using velmora::test::ScriptedFtpServer;

Q_DECLARE_METATYPE(ScriptedFtpServer::Script)
Q_DECLARE_METATYPE(FtpLimits)

namespace {

ScriptedFtpServer::Script silent() {
    ScriptedFtpServer::Script script;
    script.greet = false;
    return script;
}

ScriptedFtpServer::Script stalling() {
    ScriptedFtpServer::Script script;
    script.listing = ScriptedFtpServer::Listing::Stall;
    return script;
}

// Counts a timer's ticks while the window works: they arrive only while its thread is free.
class Ticks {
public:
    explicit Ticks(std::function<void()> onTick = {}) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, onTick] {
            ++count;
            if (onTick)
                onTick();
        });
        timer_.start();
    }
    int count = 0;

private:
    QTimer timer_;
};

} // namespace

// The FTP window against servers that misbehave: every wait can be stopped and none lasts for
// ever, the window keeps answering, and nothing the servers send becomes a wrong entry or file.
class FtpPeersTest : public test::FtpWindowFixture {
    Q_OBJECT

    void useLimits(const FtpLimits& limits) {
        services().ftp = std::make_shared<CurlFtpService>(limits);
    }

    void startConnecting(const QString& address) {
        ui_->button("cmdInternetOpen")->click();
        ui_->typeConnection(address);
        ui_->button("cmdConnect")->click();
    }

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        QVERIFY(openWindow(std::make_shared<CurlFtpService>()));
    }
    void cleanup() { closeWindow(); }

    // Stop ends a wait on a silent server (the window's own limits are far off), and so does
    // the time limit.
    void silentServers_data() {
        QTest::addColumn<ScriptedFtpServer::Script>("script");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("report");
        // The limits of a time-limit row: short for the wait under test, the connection's long
        // enough for a busy machine where the server greets and logs in.
        QTest::addColumn<FtpLimits>("limits");
        QTest::newRow("never greets, stopped")
            << silent() << true << QStringLiteral("InternetConnect Err: 12017") << FtpLimits{};
        QTest::newRow("never greets, time limit")
            << silent() << false << QStringLiteral("InternetConnect Err: 12002")
            << FtpLimits{500, 1, 1000000, qint64(256) << 20};
        QTest::newRow("stalls after 150, stopped")
            << stalling() << true << QStringLiteral("FtpFindFirstFile Err: 12017") << FtpLimits{};
        QTest::newRow("stalls after 150, time limit")
            << stalling() << false << QStringLiteral("FtpFindFirstFile Err: 12002")
            << FtpLimits{10000, 1, 1000000, qint64(256) << 20};
    }
    void silentServers() {
        QFETCH(ScriptedFtpServer::Script, script);
        QFETCH(bool, stop);
        QFETCH(QString, report);
        QFETCH(FtpLimits, limits);
        useLimits(limits);
        ScriptedFtpServer server(script);
        Ticks ticks;
        startConnecting(server.address());
        QVERIFY(ui_->window->busy());
        QVERIFY(ui_->button("cmdStop")->isEnabled());
        QTRY_VERIFY(ticks.count > 5);
        if (stop)
            ui_->button("cmdStop")->click();
        QVERIFY(ui_->waitIdle(stop ? 5000 : 15000));
        QCOMPARE(env_->dialogs().texts(),
                 QStringList{report + QStringLiteral("\r\nClose Connection and Session?")});
        QVERIFY(!ui_->button("cmdStop")->isEnabled());
    }

    void closingTheWindowEndsAWaitAtOnce() {
        ScriptedFtpServer server(stalling());
        startConnecting(server.address());
        QTRY_VERIFY(server.commands().contains("MLSD"));
        // The wait would hold the window for the 60 s of the idle limit; closing ends it long
        // before, however busy the machine.
        ui_->window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!ui_->window, 15000);
    }

    // What arrived before a 426 stays and is reported as the rest of the listing failing.
    void listingCutByAnError() {
        ScriptedFtpServer::Script script;
        script.listingBytes = "type=file;size=1; one\r\ntype=dir; two\r\n";
        script.listingEnd = "426 Connection closed; transfer aborted.";
        ScriptedFtpServer server(script);
        startConnecting(server.address());
        QVERIFY(ui_->waitIdle());
        QCOMPARE(ui_->children(server.address()),
                 (QStringList{server.address() + QStringLiteral("/one:leaf"),
                              server.address() + QStringLiteral("/two:closed")}));
        QCOMPARE(env_->dialogs().texts(),
                 (QStringList{QStringLiteral("InternetFindNextFile Extd Err: 426 426 Connection "
                                             "closed; transfer aborted."),
                              QStringLiteral("InternetFindNextFile Err: 12003\r\nClose "
                                             "Connection and Session?")}));
    }

    // A listing without end is cut at the limit, the entries so far in the tree; the tree is
    // filled in slices, the window's timer ticking between them.
    void endlessListingIsCut() {
        // Enough entries that the tree takes more than one slice to fill on any machine.
        useLimits({30000, 60, 300000, qint64(256) << 20});
        ScriptedFtpServer::Script script;
        script.listing = ScriptedFtpServer::Listing::Endless;
        ScriptedFtpServer server(script);
        const QAbstractItemModel* model = ui_->model();
        bool tickedWhileFilling = false;
        Ticks ticks([&] {
            if (model->rowCount() == 1) {
                const int added = model->rowCount(model->index(0, 0));
                tickedWhileFilling = tickedWhileFilling || (added > 0 && added < 300000);
            }
        });
        startConnecting(server.address());
        QVERIFY(ui_->waitIdle(60000));
        QCOMPARE(ui_->childCount(server.address()), 300000);
        QVERIFY(tickedWhileFilling);
        QCOMPARE(env_->dialogs().texts(),
                 QStringList{QStringLiteral(
                     "The listing is too long: only its first 300000 entries are shown!")});
    }

    // Stop also ends the filling of the tree, keeping the nodes added so far. It is pressed as
    // the first slice of nodes arrives, so that no machine fills the tree before it; and it
    // ends only that command: connecting again works.
    void stopWhileTheTreeFills() {
        ScriptedFtpServer::Script script;
        script.listing = ScriptedFtpServer::Listing::Generated;
        script.generatedEntries = 200000;
        ScriptedFtpServer server(script);
        int seen = 0;
        QObject::connect(ui_->model(), &QAbstractItemModel::rowsInserted, ui_->window,
                         [&](const QModelIndex& parent, int, int last) {
                             if (seen == 0 && parent.isValid()) {
                                 seen = last + 1;
                                 ui_->button("cmdStop")->click();
                             }
                         });
        startConnecting(server.address());
        QVERIFY(ui_->waitIdle(60000));
        QVERIFY(seen > 0);
        QCOMPARE(ui_->childCount(server.address()), seen);
        QVERIFY2(seen < 200000, qPrintable(QString::number(seen)));
        QVERIFY(env_->dialogs().shown.isEmpty());
        QVERIFY(ui_->click("cmdDisconnect"));
        QVERIFY(ui_->click("cmdConnect", 60000));
        QCOMPARE(env_->dialogs().texts(), QStringList());
        QCOMPARE(ui_->childCount(server.address()), 200000);
    }

    // A local file whose name holds a line end is never stored under it: the upload fails
    // before a command goes out, and the connection stays.
    void putOfANameWithALineEnd() {
        ScriptedFtpServer server(ScriptedFtpServer::Script{});
        startConnecting(server.address());
        QVERIFY(ui_->waitIdle());
        const QString name = QStringLiteral("two\nDELE readme");
        QVERIFY(test::writeBytes(local_->filePath(name), "x"));
        QVERIFY(ui_->selectLocalFile(name));
        QVERIFY(ui_->select(server.address()));
        env_->dialogs().shown.clear();
        QVERIFY(ui_->click("cmdPut"));
        QCOMPARE(
            env_->dialogs().texts(),
            QStringList{QStringLiteral("FtpPutFile Err: 123\r\nClose Connection and Session?")});
        QVERIFY(!server.commands().contains("STOR"));
        QVERIFY(!server.commands().contains("DELE"));
        QVERIFY(ui_->button("cmdDisconnect")->isEnabled());
    }

    void namesWithLineBreaksAreNotListed() {
        ScriptedFtpServer::Script script;
        script.listingBytes = "type=file; cr\r\ntype=file; cr\rname\r\ntype=file; lf\nname\r\n"
                              "type=file; crlf\r\nname\r\ntype=file;  blanks \r\n";
        ScriptedFtpServer server(script);
        startConnecting(server.address());
        QVERIFY(ui_->waitIdle());
        QCOMPARE(ui_->children(server.address()),
                 (QStringList{server.address() + QStringLiteral("/cr:leaf"),
                              server.address() + QStringLiteral("/ blanks :leaf")}));
    }

    // The server ends the transfer half way with 226: a failure, and no file under the name.
    // The report answered No (as Esc answers it), a second Get offers to go on from what came
    // and fails the same way, whether or not the server gave the size in a SIZE reply.
    void shortDownloadFails_data() {
        QTest::addColumn<qint64>("sizeReply");
        QTest::newRow("SIZE refused") << qint64(-1);
        QTest::newRow("SIZE as listed") << qint64(1000);
    }
    void shortDownloadFails() {
        QFETCH(qint64, sizeReply);
        ScriptedFtpServer::Script script;
        script.listingBytes = "type=file;size=1000; half.bin\r\n";
        script.file = QByteArray(500, 'h');
        script.fileSize = sizeReply;
        ScriptedFtpServer server(script);
        startConnecting(server.address());
        QVERIFY(ui_->waitIdle());
        const QString report =
            QStringLiteral("FtpGetFile Err: 12030\r\nClose Connection and Session?");
        for (int round = 0; round < 2; ++round) {
            env_->dialogs().shown.clear();
            QVERIFY(ui_->select(server.address() + QStringLiteral("/half.bin")));
            if (round == 1)
                env_->dialogs().messageAnswers.enqueue(DialogAnswer::Yes);
            env_->dialogs().messageAnswers.enqueue(DialogAnswer::No);
            QVERIFY(ui_->click("cmdGet"));
            if (round == 0)
                QCOMPARE(env_->dialogs().texts(), QStringList{report});
            else
                QCOMPARE(env_->dialogs().texts(),
                         (QStringList{QStringLiteral("Продолжить загрузку с 500 байт?"), report}));
            QVERIFY(!QFile::exists(local_->filePath(QStringLiteral("half.bin"))));
            QVERIFY(ui_->button("cmdGet")->isEnabled());
        }
    }
};

QTEST_MAIN(FtpPeersTest)
#include "tst_FtpPeers.moc"
