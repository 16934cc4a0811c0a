#include "app/AppFolderLock.h"
#include "app/Program.h"
#include "app/SingleInstance.h"
#include "support/ProcessMemory.h"
#include "support/StaleSocket.h"
#include "support/Wait.h"
#include "support/Warnings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmora;
using velmora::test::waitUntil;

using velmora::test::residentKiB;

namespace {

constexpr uid_t Nobody = 65534;

QByteArray header(quint32 magic, quint16 version, quint32 length) {
    char bytes[handover::HeaderBytes];
    qToBigEndian(magic, bytes);
    qToBigEndian(version, bytes + 4);
    qToBigEndian(length, bytes + 6);
    return QByteArray(bytes, sizeof bytes);
}

QByteArray field(quint16 tag, const QByteArray& value) {
    char head[6];
    qToBigEndian(tag, head);
    qToBigEndian(quint32(value.size()), head + 2);
    return QByteArray(head, sizeof head) + value;
}

QByteArray message(const QByteArray& fields) {
    return header(handover::Magic, handover::Version, quint32(fields.size())) + fields;
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs `then` with XDG_RUNTIME_DIR and TMPDIR as given, and puts them back afterwards.
class Environment {
public:
    Environment()
        : runtime_(qgetenv("XDG_RUNTIME_DIR"))
        , temp_(qgetenv("TMPDIR")) {}
    ~Environment() {
        restore("XDG_RUNTIME_DIR", runtime_);
        restore("TMPDIR", temp_);
    }

private:
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray runtime_;
    QByteArray temp_;
};

} // namespace

class tst_SingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void messageComesBackAsItWasSent() {
        CommandLineRequest request;
        request.addresses = {QStringLiteral("http://a.test/ё"), QString(), QStringLiteral("b")};
        request.newWindow = true;
        const QByteArray bytes = handover::encode(request);
        const handover::Decoded whole = handover::decode(bytes);
        QCOMPARE(whole.status, handover::Decoded::Complete);
        QCOMPARE(whole.request.addresses, request.addresses);
        QVERIFY(whole.request.newWindow);
        QCOMPARE(whole.size, bytes.size());
        // Any part of it is a message still on its way.
        for (qsizetype size = 0; size < bytes.size(); ++size)
            QCOMPARE(handover::decode(QByteArrayView(bytes).first(size)).status,
                     handover::Decoded::Incomplete);
        // A field this reader does not know (a later program's) is skipped.
        const handover::Decoded later =
            handover::decode(message(field(99, "kind") + field(1, "http://x.test/")));
        QCOMPARE(later.status, handover::Decoded::Complete);
        QCOMPARE(later.request.addresses, QStringList{QStringLiteral("http://x.test/")});
    }

    void foreignOrBrokenMessagesAreRefusedEarly_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Refused on the first four bytes, before anything else has come.
        QTest::newRow("wrong magic") << QByteArray("GET ");
        // The old message: the length of a list, then a count that nothing backs.
        QTest::newRow("old format")
            << QByteArray("\x00\x00\x00\x0aVLM1\xff\xff\xff\xf0\x00\x00", 14);
        QTest::newRow("wrong version") << header(handover::Magic, 2, 0).first(6);
        QTest::newRow("too long") << header(handover::Magic, handover::Version,
                                            quint32(handover::MaxFieldBytes) + 1);
        QTest::newRow("field past the end")
            << header(handover::Magic, handover::Version, 8) + field(1, "abc").first(8);
        QTest::newRow("field head cut") << message(QByteArray("\x00\x01\x00", 3));
    }
    void foreignOrBrokenMessagesAreRefusedEarly() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(handover::decode(bytes).status, handover::Decoded::Invalid);
    }

    void serverHoldsFewConnectionsAndDropsSilentOnes() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("velmora.socket"));
        SingleInstance running(path);
        running.setLimits(2, 300);
        QString error;
        QVERIFY2(running.listen(&error), qPrintable(error));
        QSignalSpy received(&running, &SingleInstance::requestReceived);

        // Two that never send all of their message, and a third beyond the limit.
        QLocalSocket first;
        QLocalSocket second;
        QLocalSocket third;
        first.connectToServer(path);
        second.connectToServer(path);
        QVERIFY(first.waitForConnected(2000) && second.waitForConnected(2000));
        first.write(header(handover::Magic, handover::Version, 100));
        first.flush();
        QVERIFY(waitUntil([&] { return running.connectionCount() == 2; }));
        third.connectToServer(path);
        QVERIFY(waitUntil([&] { return third.state() == QLocalSocket::UnconnectedState; }));
        // Past their time, both are dropped and give their memory back.
        QVERIFY(waitUntil([&] {
            return first.state() == QLocalSocket::UnconnectedState &&
                   second.state() == QLocalSocket::UnconnectedState;
        }));
        QVERIFY(waitUntil([&] { return running.connectionCount() == 0; }));

        // A message that says it is too long is dropped on its header.
        QLocalSocket greedy;
        greedy.connectToServer(path);
        QVERIFY(greedy.waitForConnected(2000));
        greedy.write(header(handover::Magic, handover::Version, 0x7fffffff));
        QVERIFY(waitUntil([&] { return greedy.state() == QLocalSocket::UnconnectedState; }));
        QCOMPARE(received.count(), 0);

        // A real later start is still served.
        CommandLineRequest request;
        request.addresses = {QStringLiteral("http://a.test/")};
        bool taken = false;
        std::thread later([&] { taken = SingleInstance(path).handOver(request); });
        QVERIFY(waitUntil([&] { return received.count() == 1; }));
        later.join();
        QVERIFY(taken);
    }

    // A real later start gets through while 1,000 connections that send nothing and 16 that
    // send a byte every 0.3 s hold the socket, again and again as they are dropped; the
    // connections served stay within their number all along.
    void handOverGetsThroughAFlood() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("velmora.socket"));
        SingleInstance running(path);
        QString error;
        QVERIFY2(running.listen(&error), qPrintable(error));
        QSignalSpy received(&running, &SingleInstance::requestReceived);
        QStringList addresses;
        connect(&running, &SingleInstance::requestReceived, this,
                [&](const CommandLineRequest& got) { addresses += got.addresses; });

        std::atomic<bool> stop = false;
        std::atomic<qint64> connections = 0;
        const auto connectOne = [&]() -> int {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                return -1;
            }
            ++connections;
            return fd;
        };
        // Each holder keeps its connections open, and opens a new one for each dropped.
        const auto holder = [&](int count, int byteEveryMs) {
            std::vector<int> fds(size_t(count), -1);
            const QByteArray slow = header(handover::Magic, handover::Version, 64);
            std::vector<qsizetype> sent(size_t(count), 0);
            while (!stop) {
                for (size_t i = 0; i < fds.size() && !stop; ++i) {
                    if (fds[i] >= 0) {
                        char byte = 0;
                        const ssize_t got = ::recv(fds[i], &byte, 1, MSG_DONTWAIT);
                        if (got == 0 || (got < 0 && errno != EAGAIN)) {
                            ::close(fds[i]);
                            fds[i] = -1;
                        }
                    }
                    if (fds[i] < 0) {
                        fds[i] = connectOne();
                        sent[i] = 0;
                    }
                    if (fds[i] >= 0 && byteEveryMs > 0 && sent[i] < slow.size() &&
                        ::send(fds[i], slow.constData() + sent[i], 1, MSG_NOSIGNAL) == 1)
                        ++sent[i];
                }
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(byteEveryMs > 0 ? byteEveryMs : 5));
            }
            for (int fd : fds)
                if (fd >= 0)
                    ::close(fd);
        };
        const qint64 before = residentKiB();
        std::thread silent(holder, 1000, 0);
        std::thread slow(holder, 16, 300);
        int most = 0;
        QVERIFY(waitUntil(
            [&] {
                most = std::max(most, running.connectionCount());
                return connections > 2000;
            },
            30000));

        // As a later start does: tries again until its deadline.
        CommandLineRequest request;
        request.addresses = {QStringLiteral("http://a.test/")};
        std::atomic<bool> taken = false;
        std::atomic<int> tries = 0;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QThread> later(QThread::create([&] {
            QDeadlineTimer deadline(10000);
            while (!taken && !deadline.hasExpired()) {
                ++tries;
                taken = SingleInstance(path).handOver(request, 3000);
            }
        }));
        later->start();
        const bool through = waitUntil(
            [&] {
                most = std::max(most, running.connectionCount());
                return received.count() == 1 && taken;
            },
            15000);
        const qint64 took = clock.elapsed();
        const qint64 during = residentKiB();
        stop = true;
        later->wait();
        silent.join();
        slow.join();
        std::printf("hand-over through a flood of %lld connections: %s in %lld ms, %d tries; at "
                    "most %d connections served at once; resident %lld KiB before, %lld KiB "
                    "during\n",
                    qlonglong(connections.load()), through ? "got through" : "refused",
                    qlonglong(took), tries.load(), most, qlonglong(before), qlonglong(during));
        QVERIFY(through);
        QCOMPARE(addresses, request.addresses);
        QVERIFY(most <= 32);
    }

    // A later start that gave up before the program read its message (the program was
    // stopped) is not served when the program reads it at last: the start has told its user
    // that nothing was handed over, and has maybe tried again.
    void messageOfAStartThatGaveUpIsNotActedOn() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("velmora.socket"));
        SingleInstance running(path);
        QVERIFY(running.listen(nullptr));
        QSignalSpy received(&running, &SingleInstance::requestReceived);
        CommandLineRequest request;
        request.addresses = {QStringLiteral("http://a.test/")};
        // Written and closed while the program runs no events, as a stopped one does.
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QVERIFY(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
            const QByteArray bytes = handover::encode(request);
            QCOMPARE(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL),
                     ssize_t(bytes.size()));
            ::close(fd);
        }
        QVERIFY(waitUntil([&] { return running.connectionCount() == 0; }));
        // The one that still waits is served, once.
        std::atomic<bool> taken = false;
        std::unique_ptr<QThread> later(
            QThread::create([&] { taken = SingleInstance(path).handOver(request); }));
        later->start();
        QVERIFY(waitUntil([&] { return taken.load(); }));
        later->wait();
        QCOMPARE(received.count(), 1);
    }

    // One program per application folder: a start that finds the folder held hands over at
    // the socket the holder announced (its runtime folder may be another), waits a while for
    // a holder that does not answer yet, and runs once the holder is gone.
    void applicationFolderIsHeldByOneProgram() {
        QTemporaryDir folder;
        QTemporaryDir runtime;
        const QString announced = runtime.filePath(QStringLiteral("velmora.socket"));
        CommandLineRequest request;
        request.addresses = {QStringLiteral("http://b.test/")};
        const auto turnOf = [&](AppFolderLock& lock, int waitMs) {
            std::atomic<int> turn = -1;
            std::unique_ptr<QThread> start(QThread::create([&] {
                QString error;
                turn = int(takeStartTurn(lock, folder.filePath(QStringLiteral("none.socket")),
                                         request, &error, waitMs));
            }));
            start->start();
            waitUntil([&] { return turn >= 0; }, waitMs + 10000);
            start->wait();
            return StartTurn(turn.load());
        };

        auto holder = std::make_unique<AppFolderLock>(folder.path());
        QCOMPARE(holder->tryTake(), AppFolderLock::State::Taken);
        AppFolderLock later(folder.path());
        QCOMPARE(later.tryTake(), AppFolderLock::State::Held);

        // Not listening yet: the start waits, then gives up without running.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(turnOf(later, 600), StartTurn::Unreachable);
        QVERIFY(clock.elapsed() >= 600);
        QVERIFY(!later.taken());

        SingleInstance running(announced);
        QVERIFY(running.listen(nullptr));
        QVERIFY(holder->announce(announced));
        QStringList addresses;
        connect(&running, &SingleInstance::requestReceived, this,
                [&](const CommandLineRequest& got) { addresses += got.addresses; });
        QCOMPARE(turnOf(later, 5000), StartTurn::HandedOver);
        QCOMPARE(addresses, request.addresses);

        holder.reset();
        QCOMPARE(turnOf(later, 5000), StartTurn::Run);
        QVERIFY(later.taken());
        QCOMPARE(later.announcedSocket(), QString());
    }

    // A program that has begun to end takes no more: a later start runs itself, one being
    // served is dropped, and the next program can listen at once.
    void endingProgramHandsNothingOver() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("velmora.socket"));
        SingleInstance ending(path);
        QVERIFY(ending.listen(nullptr));
        QSignalSpy received(&ending, &SingleInstance::requestReceived);
        QLocalSocket midway;
        midway.connectToServer(path);
        QVERIFY(midway.waitForConnected(2000));
        midway.write(header(handover::Magic, handover::Version, 100));
        midway.flush();
        QVERIFY(waitUntil([&] { return ending.connectionCount() == 1; }));

        program::end();
        // The event loop has been told to end; what still runs events does so as the web
        // engine's teardown does, by processing them directly.
        const auto pumpUntil = [](const std::function<bool()>& done) {
            QDeadlineTimer deadline(10000);
            while (!done() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return done();
        };
        QVERIFY(pumpUntil([&] { return midway.state() == QLocalSocket::UnconnectedState; }));
        CommandLineRequest request;
        request.addresses = {QStringLiteral("http://a.test/")};
        std::atomic<bool> taken = true;
        std::atomic<bool> done = false;
        std::thread later([&] {
            taken = SingleInstance(path).handOver(request);
            done = true;
        });
        QVERIFY(pumpUntil([&] { return done.load(); }));
        later.join();
        QVERIFY(!taken);
        QCOMPARE(received.count(), 0);
        SingleInstance next(path);
        QString error;
        QVERIFY2(next.listen(&error), qPrintable(error));
    }

    void privateFolders() {
        QTemporaryDir scratch;
        const QString mine = scratch.filePath(QStringLiteral("mine"));
        QVERIFY(QDir().mkdir(mine));
        ::chmod(QFile::encodeName(mine).constData(), 0755);
        QVERIFY(SingleInstance::isPrivateFolder(mine));
        QCOMPARE(modeOf(mine), mode_t(0700)); // closed to others, as Qt does

        const QString link = scratch.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(mine, link));
        QString why;
        QVERIFY(!SingleInstance::isPrivateFolder(link, &why));
        QVERIFY2(why.contains(link), qPrintable(why));
        QVERIFY(!SingleInstance::isPrivateFolder(scratch.filePath(QStringLiteral("missing"))));

        if (::geteuid() != 0)
            QSKIP("a folder of another user needs root to make");
        const QString theirs = scratch.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(theirs));
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), Nobody, Nobody) == 0);
        ::chmod(QFile::encodeName(theirs).constData(), 0700);
        QVERIFY(!SingleInstance::isPrivateFolder(theirs, &why));
        QVERIFY2(why.contains(QStringLiteral("another user")), qPrintable(why));
    }

    void runtimeFolderIsMadePrivateOrNotUsed() {
        Environment saved;
        QTemporaryDir temp;
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString fallback = temp.filePath(QStringLiteral("velmora-runtime-%1").arg(geteuid()));

        // Unset, or a relative name: the fallback is made, 0700.
        for (const QByteArray& given : {QByteArray(), QByteArray("relative")}) {
            if (given.isNull())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", given);
            program::usePrivateRuntimeFolder();
            QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), fallback);
            QCOMPARE(modeOf(fallback), mode_t(0700));
            QCOMPARE(SingleInstance::defaultSocketPath(),
                     fallback + QStringLiteral("/velmora.socket"));
        }

        if (::geteuid() != 0)
            QSKIP("a folder of another user needs root to make");
        // Another user made the fallback first: no socket anywhere shared.
        QVERIFY(QDir(fallback).removeRecursively());
        QVERIFY(QDir().mkdir(fallback));
        QVERIFY(::chown(QFile::encodeName(fallback).constData(), Nobody, Nobody) == 0);
        ::chmod(QFile::encodeName(fallback).constData(), 0777);
        qunsetenv("XDG_RUNTIME_DIR");
        program::usePrivateRuntimeFolder();
        QVERIFY(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
        QCOMPARE(SingleInstance::defaultSocketPath(), QString());
        SingleInstance none(SingleInstance::defaultSocketPath());
        QVERIFY(!none.handOver(CommandLineRequest{}, 500));
        QString error;
        QVERIFY(!none.listen(&error));
        QVERIFY2(error.contains(QStringLiteral("XDG_RUNTIME_DIR")), qPrintable(error));
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{fallback.section(u'/', -1)});
    }

    void onlyOurOwnDeadSocketIsRemoved() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("velmora.socket"));
        // Someone answers there: the socket stays, and this program goes without.
        {
            SingleInstance first(path);
            QVERIFY(first.listen(nullptr));
            SingleInstance second(path);
            QString error;
            QVERIFY(!second.listen(&error));
            QVERIFY2(error.contains(QStringLiteral("answers")), qPrintable(error));
            QLocalSocket still;
            still.connectToServer(path);
            QVERIFY(still.waitForConnected(2000));
        }
        if (::geteuid() != 0)
            QSKIP("a socket of another user needs root to make");
        QVERIFY(test::leaveStaleSocket(path));
        QVERIFY(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
        SingleInstance mine(path);
        QString error;
        QVERIFY(!mine.listen(&error));
        QVERIFY2(error.contains(QStringLiteral("not this program")), qPrintable(error));
        QVERIFY(QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
