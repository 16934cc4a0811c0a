/*
 * Runs the FTP client against live servers and compares its listings, files, error numbers and
 * progress counts with what the servers hold. A pair of servers is started once and filled with
 * the same tree, then shared by the tests, while each test opens its own Internet handle and
 * connects through it. Errors are read from that handle, not from the connection, so they remain
 * available when connect() returns nothing. A small proxy class lets one test send the same
 * traffic through HTTP tunnels.
 */
#include "platform/CurlFtp.h"
#include "support/FileBytes.h"
#include "support/ProftpdServer.h"
#include "support/ThreadedTcpServer.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <future>

using namespace velmora;
using velmora::test::fileBytes;
using velmora::test::ProftpdServer;

namespace {

// Joins name and attributes into one string, such as "pub:16" for a folder or "readme:128" for a
// file, so that a single list comparison checks both.
QStringList names(const FtpListing& listing) {
    QStringList result;
    for (const FtpEntry& e : listing.entries)
        result.append(e.name + u':' + QString::number(e.attributes));
    return result;
}

// A bare HTTP CONNECT proxy on its own thread: it answers every CONNECT with 200 and then
// passes the bytes both ways. It counts the tunnels it made.
class ConnectProxy final : public test::ThreadedTcpServer {
public:
    ConnectProxy() { listen(); }
    // The shutdown has to happen here and not in the base class, because its callback touches
    // buffers_, which is already destroyed when the base destructor runs.
    ~ConnectProxy() override {
        shutDown([this] { buffers_.clear(); });
    }
    int tunnels() const { return tunnels_; }

private:
    void serve(QTcpSocket* client) override {
        connect(client, &QTcpSocket::readyRead, this, [this, client] { request(client); });
    }
    // Collects bytes until the blank line that ends the request head, since the head may arrive in
    // several pieces. It then stops listening as a request reader and hands the socket over to a
    // tunnel.
    void request(QTcpSocket* client) {
        if (client->property("tunnel").toBool())
            return;
        buffers_[client] += client->readAll();
        const QByteArray& head = buffers_[client];
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // "CONNECT host:2121 HTTP/1.1" splits into three words, and the second one into "host" and
        // "2121". value() yields an empty string for a missing part, so a malformed line ends in a
        // failed connection and not in an out-of-range access.
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        // Whatever followed the four bytes of the blank line already belongs to the tunnel. It is
        // kept and sent on once the target is connected.
        const QByteArray rest = head.mid(end + 4);
        const QList<QByteArray> target = words.value(1).split(':');
        auto* upstream = new QTcpSocket(this);
        client->setProperty("tunnel", true);
        disconnect(client, &QTcpSocket::readyRead, this, nullptr);
        // The 200 reply goes out only when the target has been reached, so the client does not
        // start talking into a tunnel that leads nowhere, and tunnels_ counts successful ones
        // only.
        connect(upstream, &QTcpSocket::connected, this, [this, client, upstream, rest] {
            ++tunnels_;
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            upstream->write(rest);
            // The receiving socket is the context object of each forwarding connection, so Qt
            // drops the connection when that socket is destroyed and the lambda cannot write to a
            // dead one.
            connect(client, &QTcpSocket::readyRead, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
            // Closing one end closes the other. disconnectFromHost() first sends what is still
            // waiting to be written, so the last bytes of a transfer are not cut off.
            connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        });
        upstream->connectToHost(QString::fromLatin1(target.value(0)), target.value(1).toUShort());
    }

    // Request heads still being collected, one per client socket; an entry stops growing once its
    // socket has become a tunnel.
    QHash<QTcpSocket*, QByteArray> buffers_;
    // Atomic because the server's thread raises it while the test's thread reads it through
    // tunnels().
    std::atomic<int> tunnels_{0};
};

} // namespace

// The libcurl session against real proftpd servers on loopback: one that lists with MLSD and
// one that refuses it, so that LIST is read.
class CurlFtpTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProftpdServer> mlsd_;
    std::unique_ptr<ProftpdServer> listOnly_;
    CurlFtpService service_;
    QTemporaryDir local_;

    // The login directory also holds a "slow" folder that is not made here, which brings it to
    // five entries. Adding something at the top level changes both the listing expected in
    // listsTheLoginDirectory and the count in throughAnHttpProxy.
    static void fill(const ProftpdServer& server) {
        server.makeFolder(QStringLiteral("pub"));
        server.makeFolder(QStringLiteral("pub/linux"));
        server.makeFolder(QStringLiteral("incoming"));
        server.makeFolder(QStringLiteral("empty"));
        server.writeFile(QStringLiteral("readme"), "hello\nworld\n");
        server.writeFile(QStringLiteral("pub/two words.txt"), "x");
        // 7919 is odd, so each run of 256 bytes contains every byte value once, starting 0, 239,
        // 222. CR, LF and NUL are among them, so a transfer that translated line ends or stopped
        // at a NUL would not compare equal.
        QByteArray binary;
        for (quint32 i = 0; i < 300000; ++i)
            binary.append(static_cast<char>((i * 7919u) % 256u));
        server.writeFile(QStringLiteral("pub/data.bin"), binary);
    }

    // The error starts at 1 so that a call which leaves it untouched is noticed. A failure ends
    // the program through qFatal, because QVERIFY returns without a value and cannot be used in a
    // function that returns one.
    std::unique_ptr<FtpInternet> open() {
        quint32 error = 1;
        auto internet = service_.open(QString(), &error);
        if (!internet || error != 0)
            qFatal("cannot open the Internet handle");
        return internet;
    }

    ProftpdServer& server(bool listOnly) { return listOnly ? *listOnly_ : *mlsd_; }

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    // Skipping here skips the tests of the whole class, so a machine that cannot run the server
    // reports a skip and not a row of failures.
    void initTestCase() {
        const QString reason = ProftpdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        QVERIFY2(ProftpdServer::startPair(mlsd_, listOnly_, fill, &why), qPrintable(why));
    }

    void listsTheLoginDirectory_data() { ProftpdServer::addLoginCases(); }
    // Each combination of server, login and data connection mode goes through the same steps:
    // list, change folder, list again, download.
    void listsTheLoginDirectory() {
        QFETCH(bool, listOnly);
        QFETCH(bool, anonymous);
        QFETCH(bool, passive);
        auto internet = open();
        // An anonymous login is expressed by leaving user and password empty.
        FtpLogin login{server(listOnly).address(), anonymous ? QString() : ProftpdServer::User,
                       anonymous ? QString() : ProftpdServer::Password, passive};
        auto connection = internet->connect(login);
        QVERIFY2(connection, qPrintable(internet->lastResponse(nullptr)));
        FtpListing entries;
        QVERIFY(connection->list(entries));
        QStringList listed = names(entries);
        // Sorted because the order of a listing is up to the server.
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("empty:16"), QStringLiteral("incoming:16"),
                                      QStringLiteral("pub:16"), QStringLiteral("readme:128"),
                                      QStringLiteral("slow:16")}));

        QVERIFY(connection->setCurrentDirectory(QStringLiteral("/pub")));
        // The same listing object is passed again, and the expected names are those of /pub alone,
        // so list() must replace earlier entries and not append to them.
        QVERIFY(connection->list(entries));
        listed = names(entries);
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("data.bin:128"), QStringLiteral("linux:16"),
                                      QStringLiteral("two words.txt:128")}));

        const QString target = local_.filePath(QStringLiteral("data.bin"));
        QVERIFY(connection->get(QStringLiteral("data.bin"), target, FtpTransferType::Binary, {}));
        QCOMPARE(fileBytes(target), server(listOnly).readFile(QStringLiteral("pub/data.bin")));
        QVERIFY(connection->get(QStringLiteral("two words.txt"),
                                local_.filePath(QStringLiteral("two words.txt")),
                                FtpTransferType::Binary, {}));
    }

    // ExtendedError says that the server itself refused; its reply line and the code in front of
    // it are then available from lastResponse().
    void wrongPasswordIsTheServersError() {
        auto internet = open();
        QVERIFY(!internet->connect({mlsd_->address(), ProftpdServer::User, QStringLiteral("bad")}));
        QCOMPARE(internet->lastError(), ftperror::ExtendedError);
        quint32 number = 0;
        QCOMPARE(internet->lastResponse(&number), QStringLiteral("530 Login incorrect."));
        QCOMPARE(number, 530u);
    }

    void failuresHaveTheLibrarysNumbers() {
        auto internet = open();
        QVERIFY(!internet->connect({QStringLiteral("no-such-host.invalid"), {}, {}}));
        QCOMPARE(internet->lastError(), ftperror::NameNotResolved);
        // Listening briefly obtains a port that was free a moment ago. It must be closed before
        // the connection attempt, which then finds nobody there and is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString refused = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        QVERIFY(!internet->connect({refused, {}, {}}));
        QCOMPARE(internet->lastError(), ftperror::CannotConnect);
        // 99999 is above 65535, the highest port number, so the address is rejected as such and no
        // connection failure is reported.
        QVERIFY(!internet->connect({QStringLiteral("host:99999"), {}, {}}));
        QCOMPARE(internet->lastError(), ftperror::InvalidUrl);

        quint32 error = 0;
        // A bad proxy scheme already fails at open(). No handle exists to ask for the error, so it
        // comes back through the pointer.
        QVERIFY(!service_.open(QStringLiteral("gopher://proxy:70"), &error));
        QCOMPARE(error, ftperror::UnrecognizedScheme);
    }

    // One connection goes through all these failures; the change to "/" and the listing at the end
    // prove that it is still usable.
    void directoryErrorsKeepTheConnection() {
        auto internet = open();
        auto connection = internet->connect({mlsd_->address(), {}, {}});
        QVERIFY(connection);
        QVERIFY(!connection->setCurrentDirectory(QStringLiteral("/nope")));
        QCOMPARE(internet->lastError(), ftperror::ExtendedError);
        QVERIFY(internet->lastResponse(nullptr).startsWith(QStringLiteral("550 ")));
        // A line break inside a name would end the FTP command early and send the rest as a second
        // one, here a delete. The name is refused as InvalidName, not as an error from the server.
        QVERIFY(!connection->setCurrentDirectory(QStringLiteral("/pub\r\nDELE readme")));
        QCOMPARE(internet->lastError(), ftperror::InvalidName);

        QVERIFY(connection->setCurrentDirectory(QStringLiteral("/empty")));
        FtpListing entries;
        // An empty folder counts as a failure of list(), with NoMoreFiles as the reason, so
        // callers have to tell this case from a real error.
        QVERIFY(!connection->list(entries));
        QCOMPARE(internet->lastError(), ftperror::NoMoreFiles);
        QVERIFY(entries.entries.isEmpty());

        QVERIFY(!connection->get(QStringLiteral("missing"), local_.filePath(QStringLiteral("m")),
                                 FtpTransferType::Binary, {}));
        QCOMPARE(internet->lastError(), ftperror::ExtendedError);
        QVERIFY(!QFile::exists(local_.filePath(QStringLiteral("m"))));
        QVERIFY(connection->setCurrentDirectory(QStringLiteral("/")));
        QVERIFY(connection->list(entries));
    }

    // ASCII mode sends CR LF on the wire and keeps LF locally; binary moves the bytes as
    // they are.
    void asciiAndBinary() {
        auto internet = open();
        auto connection =
            internet->connect({mlsd_->address(), ProftpdServer::User, ProftpdServer::Password});
        QVERIFY(connection);
        qint64 wire = 0;
        // Keeps the last progress value, which counts bytes on the wire and not bytes in the local
        // file.
        const FtpProgress count = [&wire](qint64 done, qint64) { wire = done; };
        const QString text = local_.filePath(QStringLiteral("readme"));
        QVERIFY(connection->get(QStringLiteral("readme"), text, FtpTransferType::Ascii, count));
        QCOMPARE(fileBytes(text), QByteArray("hello\nworld\n"));
        // The file has 12 bytes with two line ends; in ASCII mode each gains a CR on the way,
        // giving 14. The upload below goes from 4 to 6 in the same manner.
        QCOMPARE(wire, 14);
        QVERIFY(connection->get(QStringLiteral("readme"), text, FtpTransferType::Binary, count));
        QCOMPARE(wire, 12);

        QVERIFY(test::writeBytes(local_.filePath(QStringLiteral("lines.txt")), "a\nb\n"));
        QVERIFY(connection->setCurrentDirectory(QStringLiteral("/incoming")));
        QVERIFY(connection->put(local_.filePath(QStringLiteral("lines.txt")),
                                QStringLiteral("lines.txt"), FtpTransferType::Ascii, count));
        QCOMPARE(wire, 6);
        QCOMPARE(mlsd_->readFile(QStringLiteral("incoming/lines.txt")), QByteArray("a\nb\n"));
        // The explicit length is needed because the data contains a NUL, at which the constructor
        // would otherwise stop after two bytes.
        QVERIFY(test::writeBytes(local_.filePath(QStringLiteral("raw.bin")),
                                 QByteArray("\r\n\0\xff", 4)));
        QVERIFY(connection->put(local_.filePath(QStringLiteral("raw.bin")),
                                QStringLiteral("raw.bin"), FtpTransferType::Binary, {}));
        QCOMPARE(mlsd_->readFile(QStringLiteral("incoming/raw.bin")), QByteArray("\r\n\0\xff", 4));
    }

    // A download that breaks off, because the server died or the user stopped it, leaves the
    // existing target as it was and what arrived in the partial file; the next download goes
    // on from there with REST.
    void brokenDownloadResumes_data() {
        QTest::addColumn<bool>("kill");
        QTest::newRow("server killed") << true;
        QTest::newRow("stopped") << false;
    }
    // Starts a download on a second thread, interrupts it, checks what is left on disk, and then
    // resumes on a new connection of the same handle.
    void brokenDownloadResumes() {
        QFETCH(bool, kill);
        QByteArray whole;
        // Three MiB in a pattern that repeats every 251 bytes. Resuming at an offset wrong by,
        // say, 4096 bytes would show, since 4096 is not a multiple of 251.
        for (quint32 i = 0; i < (3u << 20); ++i)
            whole.append(static_cast<char>((i * 131u) % 251u));
        mlsd_->writeFile(QStringLiteral("slow/big.bin"), whole);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("big.bin"));
        QVERIFY(test::writeBytes(target, "old"));
        auto internet = open();
        auto connection = internet->connect({mlsd_->address(), {}, {}});
        QVERIFY(connection);
        QVERIFY(connection->setCurrentDirectory(QStringLiteral("/slow")));
        std::atomic<qint64> received{0};
        // get() blocks, so it runs on its own thread while this one interrupts it. The future is
        // declared after everything the lambda refers to, and its destructor waits for the thread,
        // so the references stay valid even when the check below fails and returns early.
        auto download = std::async(std::launch::async, [&] {
            return connection->get(QStringLiteral("big.bin"), target, FtpTransferType::Binary,
                                   [&received](qint64 done, qint64) { received = done; });
        });
        // Interrupting before the first bytes arrive would leave nothing to resume from.
        QTRY_VERIFY_WITH_TIMEOUT(received > 0, 5000);
        if (kill)
            mlsd_->killSessions();
        else
            internet->stop();
        // Waits for the download thread to finish, so the error and the files are read only after
        // it has stopped changing them.
        QVERIFY(!download.get());
        QCOMPARE(internet->lastError(),
                 kill ? ftperror::ConnectionAborted : ftperror::OperationCancelled);
        QCOMPARE(fileBytes(target), QByteArray("old"));
        const QString partial = partialFilePath(target);
        const QByteArray kept = fileBytes(partial);
        QVERIFY(kept.size() > 0 && kept.size() < whole.size());
        QCOMPARE(kept, whole.left(kept.size()));

        // Marked, the bytes kept show that they are not fetched again.
        QByteArray marked = kept;
        // The first byte of the pattern is 0 and becomes 0xff. If the resumed download fetched the
        // file from the start, the original 0 would be back and the comparison with the marked
        // bytes would fail.
        marked[0] = static_cast<char>(~marked[0]);
        QVERIFY(test::writeBytes(partial, marked));
        auto again = internet->connect({mlsd_->address(), {}, {}});
        QVERIFY(again);
        QVERIFY(again->setCurrentDirectory(QStringLiteral("/slow")));
        // The last argument gives the full size and the bytes already held. With 1000000 of
        // 3145728 bytes kept, the remaining 2145728 are fetched and appended.
        QVERIFY(again->get(QStringLiteral("big.bin"), target, FtpTransferType::Binary, {},
                           {whole.size(), kept.size()}));
        QCOMPARE(fileBytes(target), marked + whole.mid(kept.size()));
        QVERIFY(!QFile::exists(partial));
    }

    void throughAnHttpProxy() {
        // Declared before the handle and the connection, so it is destroyed after them and still
        // serves while they close.
        ConnectProxy proxy;
        quint32 error = 1;
        auto internet =
            service_.open(QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()), &error);
        QVERIFY(internet);
        auto connection = internet->connect({mlsd_->address(), {}, {}});
        QVERIFY2(connection, qPrintable(QString::number(internet->lastError())));
        FtpListing entries;
        QVERIFY(connection->list(entries));
        QCOMPARE(entries.entries.size(), 5);
        // The control connection and the data connection each went through a tunnel.
        QVERIFY(proxy.tunnels() >= 2);
    }

    // The time limit covers both the failing list() and the destruction of the connection: after
    // abort() neither may wait for an answer from the server.
    void abortDoesNotWaitForTheServer() {
        auto internet = open();
        auto connection = internet->connect({mlsd_->address(), {}, {}});
        QVERIFY(connection);
        internet->abort();
        QElapsedTimer clock;
        clock.start();
        FtpListing entries;
        QVERIFY(!connection->list(entries));
        connection.reset();
        QVERIFY(clock.elapsed() < 1000);
    }
};

// No widgets are involved, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(CurlFtpTest)
#include "tst_CurlFtp.moc"
