#include "platform/CurlFtp.h"
#include "support/FileBytes.h"
#include "support/ScriptedFtpServer.h"
#include "support/Warnings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

using namespace velmora;
using velmora::test::ScriptedFtpServer;

Q_DECLARE_METATYPE(ScriptedFtpServer::Script)

namespace {

// Short enough for a test, long enough for a busy machine; the window's own are 30 s and 60 s.
constexpr FtpLimits TestLimits{3000, 3, 1000, 1 << 20};

QStringList names(const FtpListing& listing) {
    QStringList result;
    for (const FtpEntry& e : listing.entries)
        result.append(e.name);
    return result;
}

ScriptedFtpServer::Script listing(QByteArray bytes, QByteArray end = "226 Transfer complete.") {
    ScriptedFtpServer::Script script;
    script.listingBytes = std::move(bytes);
    script.listingEnd = std::move(end);
    return script;
}

} // namespace

// The libcurl session against servers that misbehave: none of them holds a call for ever or
// fills the memory, and what they send never becomes a wrong name or a wrong file.
class CurlFtpPeersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void listings_data() {
        QTest::addColumn<ScriptedFtpServer::Script>("script");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<quint32>("error");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("cut");
        ScriptedFtpServer::Script silent;
        silent.greet = false;
        QTest::newRow("never greets")
            << silent << false << false << ftperror::Timeout << QStringList() << false;
        ScriptedFtpServer::Script stall;
        stall.listing = ScriptedFtpServer::Listing::Stall;
        QTest::newRow("stalls after 150")
            << stall << true << false << ftperror::Timeout << QStringList() << false;
        QTest::newRow("cut by 426, half a line after two")
            << listing("type=file;size=1; one\r\ntype=dir; two\r\ntype=file; thr",
                       "426 Connection closed; transfer aborted.")
            << true << false << ftperror::ExtendedError
            << QStringList{QStringLiteral("one"), QStringLiteral("two")} << false;
        ScriptedFtpServer::Script endless;
        endless.listing = ScriptedFtpServer::Listing::Endless;
        QStringList first;
        for (int i = 0; i < TestLimits.maxEntries; ++i)
            first.append(QStringLiteral("entry-%1").arg(i));
        QTest::newRow("without end") << endless << true << true << 0u << first << true;
        QTest::newRow("one line without end") << listing("type=file; " + QByteArray(2 << 20, 'x'))
                                              << true << true << 0u << QStringList() << true;
        // A name with a line break in it is no name, and no part of it becomes one.
        QTest::newRow("line breaks in names, CR LF lines")
            << listing("type=file; cr\r\ntype=file; cr\rname\r\ntype=file; lf\nname\r\n"
                       "type=file; crlf\r\nname\r\ntype=file; nul" +
                       QByteArray(1, '\0') + "name\r\ntype=file;  tab\tand blanks \r\n")
            << true << true << 0u
            << QStringList{QStringLiteral("cr"), QStringLiteral(" tab\tand blanks ")} << false;
        auto lfOnly = listing("type=file; lf\ntype=file; lf\nname\ntype=file; cr\rname\n"
                              "type=file; last\n");
        QTest::newRow("line breaks in names, LF lines")
            << lfOnly << true << true << 0u
            << QStringList{QStringLiteral("lf"), QStringLiteral("last")} << false;
        auto list = listing("-rw-r--r-- 1 0 0 1 Dec 22 15:49 cr\r\n"
                            "-rw-r--r-- 1 0 0 1 Dec 22 15:49 cr\rname\r\n"
                            "-rw-r--r-- 1 0 0 1 Dec 22 15:49 crlf\r\nname\r\n"
                            "-rw-r--r-- 1 0 0 1 Dec 22 15:49  blank \r\n");
        list.refuseMlsd = true;
        QTest::newRow("line breaks in names, LIST")
            << list << true << true << 0u
            << QStringList{QStringLiteral("cr"), QStringLiteral(" blank ")} << false;
    }
    void listings() {
        QFETCH(ScriptedFtpServer::Script, script);
        QFETCH(bool, connects);
        QFETCH(bool, listed);
        QFETCH(quint32, error);
        QFETCH(QStringList, entries);
        QFETCH(bool, cut);
        ScriptedFtpServer server(script);
        CurlFtpService service(TestLimits);
        quint32 opened = 1;
        auto internet = service.open(QString(), &opened);
        QVERIFY(internet);
        auto connection = internet->connect({server.address(), {}, {}});
        QCOMPARE(bool(connection), connects);
        if (!connection) {
            QCOMPARE(internet->lastError(), error);
            return;
        }
        FtpListing result;
        QCOMPARE(connection->list(result), listed);
        if (!listed)
            QCOMPARE(internet->lastError(), error);
        QCOMPARE(names(result), entries);
        QCOMPARE(result.cut, cut);
        if (error == ftperror::ExtendedError)
            QVERIFY(internet->lastResponse(nullptr).startsWith(QStringLiteral("426 ")));
    }

    // A stop ends a call that waits on a silent server at once, long before its time limit.
    void stopEndsAWait() {
        ScriptedFtpServer::Script silent;
        silent.greet = false;
        ScriptedFtpServer server(silent);
        CurlFtpService service;
        quint32 opened = 1;
        auto internet = service.open(QString(), &opened);
        QElapsedTimer clock;
        clock.start();
        auto connecting = std::async(std::launch::async, [&] {
            return internet->connect({server.address(), {}, {}});
        });
        QTRY_VERIFY(server.commands().isEmpty() && clock.elapsed() > 50);
        internet->stop();
        QVERIFY(!connecting.get());
        QCOMPARE(internet->lastError(), ftperror::OperationCancelled);
        QVERIFY(clock.elapsed() < 10000);
    }

    // The server closes the transfer half way and says it went well: the download fails, and
    // what arrived waits in the partial file, not under the file's name.
    void shortDownloadFails() {
        ScriptedFtpServer::Script early = listing("type=file;size=1000; half.bin\r\n");
        early.file = QByteArray(500, 'h');
        ScriptedFtpServer server(early);
        CurlFtpService service(TestLimits);
        quint32 opened = 1;
        auto internet = service.open(QString(), &opened);
        auto connection = internet->connect({server.address(), {}, {}});
        QVERIFY(connection);
        FtpListing result;
        QVERIFY(connection->list(result));
        QCOMPARE(result.entries.value(0).size, 1000);
        QTemporaryDir local;
        const QString target = local.filePath(QStringLiteral("half.bin"));
        QVERIFY(!connection->get(QStringLiteral("half.bin"), target, FtpTransferType::Binary, {},
                                 {result.entries[0].size, 0}));
        QCOMPARE(internet->lastError(), ftperror::ConnectionAborted);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QFileInfo(partialFilePath(target)).size(), 500);
        // Without a size to hold it to, the same bytes are a whole file.
        QVERIFY(connection->get(QStringLiteral("half.bin"), target, FtpTransferType::Binary, {}));
        QCOMPARE(QFileInfo(target).size(), 500);
        QVERIFY(!QFile::exists(partialFilePath(target)));
        // Calls long after the first, on the same connection, are timed afresh.
        QTest::qWait(TestLimits.idleTimeoutSeconds * 1000 + 200);
        QVERIFY(connection->list(result));
        QVERIFY(connection->list(result));
    }

    // A file that grew since it was listed arrives whole, whether or not the server gives its
    // old size in a SIZE reply: every byte until the data connection closes.
    void longDownloadKeepsEveryByte_data() {
        QTest::addColumn<qint64>("sizeReply");
        QTest::newRow("SIZE refused") << qint64(-1);
        QTest::newRow("SIZE as listed") << qint64(1000);
    }
    void longDownloadKeepsEveryByte() {
        QFETCH(qint64, sizeReply);
        ScriptedFtpServer::Script longer = listing("type=file;size=1000; long.bin\r\n");
        longer.file = QByteArray(1000, 'l') + QByteArray(500, 'm');
        longer.fileSize = sizeReply;
        ScriptedFtpServer server(longer);
        CurlFtpService service(TestLimits);
        quint32 opened = 1;
        auto internet = service.open(QString(), &opened);
        auto connection = internet->connect({server.address(), {}, {}});
        QVERIFY(connection);
        QTemporaryDir local;
        const QString target = local.filePath(QStringLiteral("long.bin"));
        qint64 total = 0;
        QVERIFY(connection->get(QStringLiteral("long.bin"), target, FtpTransferType::Binary,
                                [&total](qint64, qint64 whole) { total = whole; }, {1000, 0}));
        QCOMPARE(velmora::test::fileBytes(target), longer.file);
        // The listed size drives the progress.
        QCOMPARE(total, 1000);
        FtpListing result;
        QVERIFY(connection->list(result));
    }

    // A name holding a line end or a NUL would end the command early and start another: it is
    // refused before anything goes to the server, and no local file is made for it.
    void badNamesAreNeverSent_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("name");
        for (const char* call : {"cd", "get", "put"}) {
            QTest::addRow("%s, bare LF", call)
                << QString::fromLatin1(call) << QStringLiteral("a\nDELE b");
            QTest::addRow("%s, bare CR", call)
                << QString::fromLatin1(call) << QStringLiteral("a\rDELE b");
            QTest::addRow("%s, NUL", call)
                << QString::fromLatin1(call) << QStringLiteral("a") + QChar(u'\0');
        }
    }
    void badNamesAreNeverSent() {
        QFETCH(QString, call);
        QFETCH(QString, name);
        ScriptedFtpServer server(listing("type=file;size=1; b\r\n"));
        CurlFtpService service(TestLimits);
        quint32 opened = 1;
        auto internet = service.open(QString(), &opened);
        auto connection = internet->connect({server.address(), {}, {}});
        QVERIFY(connection);
        const QByteArray before = server.commands();
        QTemporaryDir local;
        const QString file = local.filePath(QStringLiteral("plain"));
        QVERIFY(velmora::test::writeBytes(file, "x"));
        bool done = true;
        if (call == QLatin1String("cd"))
            done = connection->setCurrentDirectory(u'/' + name);
        else if (call == QLatin1String("get"))
            done = connection->get(name, local.filePath(QStringLiteral("got")),
                                   FtpTransferType::Binary, {});
        else
            done = connection->put(file, name, FtpTransferType::Binary, {});
        QVERIFY(!done);
        QCOMPARE(internet->lastError(), ftperror::InvalidName);
        QCOMPARE(server.commands(), before);
        QCOMPARE(QDir(local.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain")});
        // The connection goes on.
        FtpListing result;
        QVERIFY(connection->list(result));
    }
};

QTEST_GUILESS_MAIN(CurlFtpPeersTest)
#include "tst_CurlFtpPeers.moc"
