/*
 * Runs the real program as a separate process, kills it and checks what the next start makes of
 * the session file it left. initTestCase() places the program in a temporary folder and sets up
 * pages that move through their own history, so no input is needed. The tests then watch two
 * things from outside: the session file, decoded by session(), and the page requests counted by
 * the server. Folder, file and request counts are shared by all the tests, so the order of the
 * starts matters.
 */
#include "shell/SessionFile.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProgramCopy.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

using velmora::test::LoopbackHttpServer;
using velmora::test::placeBeside;

// The real program killed (SIGKILL) holding two windows with histories: the next start offers
// them back.
class tst_SessionAfterCrash : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home_;
    QString program_;
    QString session_;
    LoopbackHttpServer server_;

    // A start that opens profile 1 by itself (the start-up probe) and answers the crash
    // question with `answer`.
    void start(QProcess& process, const QString& answer, const QStringList& arguments = {}) {
        QProcessEnvironment env = velmora::test::homeEnvironment(home_);
        env.insert(QStringLiteral("VELMORA_STARTUP_PROBE"), QStringLiteral("page"));
        env.insert(QStringLiteral("VELMORA_STARTUP_PROBE_STAY"), QStringLiteral("1"));
        env.insert(QStringLiteral("VELMORA_CRASH_ANSWER"), answer);
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program_, arguments);
        QVERIFY(process.waitForStarted());
    }

    // SIGKILL cannot be caught, so the program gets no chance to tidy its session file. Waiting
    // for its end keeps two processes from working on the same file.
    static void crash(QProcess& process) {
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
    }

    // No value means that the file could not be opened, for example before the program has written
    // it; callers must check before they look at the windows.
    std::optional<QList<velmora::SessionWindow>> session() const {
        QFile file(session_);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return velmora::decodeSession(file.readAll()).windows;
    }

    // The session on disk holds the windows at these addresses, in this order.
    bool sessionShows(const QStringList& addresses) const {
        const auto windows = session();
        if (!windows || windows->size() != addresses.size())
            return false;
        // Addresses are compared by their ends, since the stored ones also carry the server's host
        // and port. A window with an empty history fails too, as there would be nothing to go back
        // to.
        for (qsizetype i = 0; i < addresses.size(); ++i)
            if (!windows->at(i).address.endsWith(addresses[i]) || windows->at(i).history.isEmpty())
                return false;
        return true;
    }

    // Counts since the server started, over all program starts, so a page loaded once by each of
    // two starts gives 2.
    int requests(const QString& path) const { return int(server_.requested.count(path)); }

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void initTestCase() {
        // A skip in initTestCase leaves out all the tests of the class.
        if (qEnvironmentVariableIsEmpty("VELMORA_EXE"))
            QSKIP("VELMORA_EXE names no program to start");
        QDir(home_.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home_.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        const QString built = QString::fromLocal8Bit(qgetenv("VELMORA_EXE"));
        const QString folder = home_.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(placeBeside(built, folder));
        QVERIFY(placeBeside(
            QFileInfo(built).dir().filePath(QStringLiteral("libvelmora_webengine.so")), folder));
        program_ = QDir(folder).filePath(QFileInfo(built).fileName());
        // The session file is expected beside the program, so the private copy also keeps the test
        // away from a session in the build folder.
        session_ = QDir(folder).filePath(velmora::SessionFileName);
        QVERIFY(server_.start());
        // Each first page goes on to the second by itself when first visited, not when come
        // back to; the second goes back by itself when it is restored, as Back does.
        const QByteArray forward =
            "<script>if (performance.getEntriesByType('navigation')[0].type == 'navigate')"
            " setTimeout(() => location.href = '%1', 100);</script>first";
        const QByteArray backOnRestore =
            "<script>if (performance.getEntriesByType('navigation')[0].type != 'navigate')"
            " setTimeout(() => history.back(), 100);</script>second";
        // replace() changes its array in place, so it works on a copy and the template keeps its
        // %1 for the second pair of pages.
        server_.page(QStringLiteral("/one"), QByteArray(forward).replace("%1", "/two"));
        server_.page(QStringLiteral("/two"), backOnRestore);
        server_.page(QStringLiteral("/b1"), QByteArray(forward).replace("%1", "/b2"));
        server_.page(QStringLiteral("/b2"), backOnRestore);
    }

    void killedWindowsComeBackWithTheirHistories() {
        QProcess first;
        start(first, QStringLiteral("no"),
              {server_.url(QStringLiteral("/one")), server_.url(QStringLiteral("/b1"))});
        // Both windows must have moved on and been saved before the kill; an earlier one would
        // leave a session without the step back.
        QTRY_VERIFY_WITH_TIMEOUT(sessionShows({QStringLiteral("/two"), QStringLiteral("/b2")}),
                                 30000);
        crash(first);
        QVERIFY(QFile::exists(session_));
        QCOMPARE(requests(QStringLiteral("/one")), 1);

        // "Да": both windows at their pages, and Back in each reaches its first page.
        QProcess second;
        start(second, QStringLiteral("yes"));
        // Restored at /two, the page goes back by its script and /one is fetched a second time. It
        // stays there, because coming back is not a 'navigate' visit. The count of 2 thus shows
        // that the history survived.
        QTRY_VERIFY_WITH_TIMEOUT(
            requests(QStringLiteral("/one")) == 2 && requests(QStringLiteral("/b1")) == 2, 30000);
        QCOMPARE(requests(QStringLiteral("/two")), 2);
        QCOMPARE(requests(QStringLiteral("/b2")), 2);
        QTRY_VERIFY_WITH_TIMEOUT(sessionShows({QStringLiteral("/one"), QStringLiteral("/b1")}),
                                 30000);
        crash(second);

        // "Нет": the start page alone, and the old windows are gone from the file.
        QProcess third;
        start(third, QStringLiteral("no"));
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->size() == 1, 30000);
        QVERIFY(!session()->at(0).address.contains(QStringLiteral("/one")));
        third.terminate();
        crash(third);
    }

    void cutSessionIsRefusedAndKeptAside() {
        QFile file(session_);
        // Opening for writing empties the file, so nothing of the previous test's session remains.
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray whole = velmora::encodeSession(
            {{true, QRect(0, 0, 600, 400), false, server_.url(QStringLiteral("/one")), "x"}});
        // The last 10 bytes are missing, as if writing had been broken off. The file is closed
        // before the start so that the program finds all the rest on disk.
        file.write(whole.left(whole.size() - 10));
        file.close();
        QProcess process;
        start(process, QStringLiteral("yes"));
        const QDir folder = QFileInfo(session_).dir();
        const QStringList pattern{velmora::SessionFileName + QStringLiteral(".refused-*")};
        // Exactly one file may match, and the folder is shared, so a session refused in an earlier
        // test would break this count.
        QTRY_VERIFY_WITH_TIMEOUT(folder.entryList(pattern, QDir::Files).size() == 1, 30000);
        crash(process);
    }
};

// No GUI application is needed: the windows belong to the started program, and the test itself
// needs just an event loop for its server and processes.
QTEST_GUILESS_MAIN(tst_SessionAfterCrash)
#include "tst_SessionAfterCrash.moc"
