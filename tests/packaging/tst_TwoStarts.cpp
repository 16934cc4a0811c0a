#include "support/LoopbackHttpServer.h"
#include "support/StaleSocket.h"
#include "support/Warnings.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using velmora::test::LoopbackHttpServer;

// The real program started twice by the same user: the second start hands its address to the
// first, which opens a further browser window at it, and ends at once.
class tst_TwoStarts : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home_;
    QString socket_;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
        return env;
    }

    void startFirst(QProcess& first) {
        first.setProcessEnvironment(environment());
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QString::fromLocal8Bit(qgetenv("VELMORA_EXE")), {});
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
        second.start(QString::fromLocal8Bit(qgetenv("VELMORA_EXE")), arguments);
        if (!second.waitForFinished(30000))
            return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("VELMORA_EXE"))
            QSKIP("VELMORA_EXE names no program to start");
        QDir(home_.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home_.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        socket_ = home_.filePath(QStringLiteral("runtime/velmora.socket"));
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
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.page(QStringLiteral("/handed"), "<html><body>handed over</body></html>");

        QProcess first;
        startFirst(first);
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 30000);

        QCOMPARE(secondStart({server.url(QStringLiteral("/handed"))}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(server.requested.contains(QStringLiteral("/handed")), 30000);
        QCOMPARE(first.state(), QProcess::Running);

        // A crash: the socket file stays behind for the next row.
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(tst_TwoStarts)
#include "tst_TwoStarts.moc"
