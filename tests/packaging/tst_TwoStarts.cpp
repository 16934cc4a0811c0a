#include "support/LoopbackHttpServer.h"
#include "support/ProgramCopy.h"
#include "support/StaleSocket.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using velmora::test::LoopbackHttpServer;
using velmora::test::placeBeside;

// The real program started twice by the same user: the second start hands its address to the
// first, which opens a further browser window at it, and ends at once.
class tst_TwoStarts : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home_;
    QString socket_;
    // The program as the tests start it: linked into the temporary folder with its web engine
    // module, so that the files it keeps beside itself (the journal) land there, never in the
    // build folder.
    QString program_;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = velmora::test::homeEnvironment(home_);
        return env;
    }

    // `chooseAfterMs`: the profile chooser is left as a user would leave it, the first
    // profile chosen that long after it is drawn (0: never).
    void startFirst(QProcess& first, int chooseAfterMs = 0) {
        QProcessEnvironment env = environment();
        if (chooseAfterMs > 0) {
            env.insert(QStringLiteral("VELMORA_STARTUP_PROBE"), QStringLiteral("page"));
            env.insert(QStringLiteral("VELMORA_STARTUP_PROBE_STAY"), QStringLiteral("1"));
            env.insert(QStringLiteral("VELMORA_STARTUP_PROBE_READING_MS"),
                       QString::number(chooseAfterMs));
        }
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program_, {});
        QVERIFY(first.waitForStarted());
    }

    // Whether a program answers on the socket (a stale file does not).
    bool listening() const {
        QLocalSocket probe;
        probe.connectToServer(socket_);
        return probe.waitForConnected(200);
    }

    int secondStart(const QStringList& arguments) {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(program_, arguments);
        if (!second.waitForFinished(30000))
            return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

    static bool fileHolds(const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    }

    static bool journalHolds(const QString& path, const QString& text) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
    }

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    // Without XDG_RUNTIME_DIR the program and the command line find the same socket, so the
    // command hands its files over instead of writing the favorites itself; each import is in
    // the favorites file as soon as the program has taken it, so a kill right then loses
    // nothing.
    void importWithoutRuntimeFolderIsHandedOverAndKept() {
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString temp = home_.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        env.insert(QStringLiteral("TMPDIR"), temp);
        const QString folder = QFileInfo(program_).absolutePath();
        const QString favorites = QDir(folder).filePath(QStringLiteral("Favorites.dlx"));
        QFile::remove(favorites);
        for (const char* name : {"a", "b"}) {
            QFile file(home_.filePath(QStringLiteral("%1.html").arg(QLatin1String(name))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p><DT><A HREF=\"https://") +
                name + ".example/\">" + name + "</A>\n</DL>\n");
        }

        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program_, {});
        QVERIFY(first.waitForStarted());
        const QString socket =
            temp + QStringLiteral("/velmora-runtime-%1/velmora.socket").arg(::geteuid());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 30000);
        for (const char* name : {"a", "b"}) {
            QProcess command;
            command.setProcessEnvironment(env);
            command.start(program_,
                          {QStringLiteral("--import-bookmarks"),
                           home_.filePath(QStringLiteral("%1.html").arg(QLatin1String(name)))});
            QVERIFY(command.waitForFinished(30000));
            const QString output = QString::fromUtf8(command.readAllStandardOutput());
            QCOMPARE(command.exitCode(), 0);
            QVERIFY2(output.contains(QStringLiteral("передан")), qPrintable(output));
            QTRY_VERIFY_WITH_TIMEOUT(fileHolds(favorites, QByteArray(name) + ".example"), 30000);
        }
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(fileHolds(favorites, "https://a.example/"));
        QVERIFY(fileHolds(favorites, "https://b.example/"));
    }

    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_EXE"))
            QSKIP("VELMORA_EXE names no program to start");
        QDir(home_.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home_.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        socket_ = home_.filePath(QStringLiteral("runtime/velmora.socket"));
        const QString built = QString::fromLocal8Bit(qgetenv("VELMORA_EXE"));
        const QString folder = home_.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(placeBeside(built, folder));
        QVERIFY(placeBeside(
            QFileInfo(built).dir().filePath(QStringLiteral("libvelmora_webengine.so")), folder));
        program_ = QDir(folder).filePath(QFileInfo(built).fileName());
    }

    void secondStartHandsItsAddressOver_data() {
        QTest::addColumn<bool>("staleSocket");
        QTest::newRow("first start") << false;
        QTest::newRow("after a crash left the socket") << true;
    }
    void secondStartHandsItsAddressOver() {
        QFETCH(bool, staleSocket);
        if (staleSocket) {
            QFile::remove(socket_);
            QVERIFY(velmora::test::leaveStaleSocket(socket_));
            QVERIFY(!listening());
        }
        const QString journal = QFileInfo(program_).dir().filePath(QStringLiteral("RaVod.vtl"));
        QFile::remove(journal);
        // The windows a kill of the row before left are not this test's: without their file
        // the start asks nothing before it opens the address.
        QFile::remove(QFileInfo(program_).dir().filePath(QStringLiteral("Session.vss")));
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.page(QStringLiteral("/handed"), "<html><body>handed over</body></html>");

        // The program starts on the chooser: an address handed over while it is up waits for
        // the choice and then opens.
        QProcess first;
        startFirst(first, 4000);
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 30000);

        QCOMPARE(secondStart({server.url(QStringLiteral("/handed"))}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(server.requested.contains(QStringLiteral("/handed")), 30000);
        QCOMPARE(first.state(), QProcess::Running);
        // The address opened reaches the journal beside the program started, in the test's
        // own folder.
        QTRY_VERIFY_WITH_TIMEOUT(journalHolds(journal, QStringLiteral("/handed")), 30000);

        // A crash: the socket file stays behind for the next row.
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(tst_TwoStarts)
#include "tst_TwoStarts.moc"
