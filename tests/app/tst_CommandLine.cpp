/*
 * Tests reading the command line into a request and handing that request to a program already
 * running. The reading tests are driven by tables: each row gives the arguments and the expected
 * outcome, and readCommandLine is called directly, so no process is started. The hand-over tests
 * use a socket path in a temporary folder, with one SingleInstance listening on the test's thread
 * and another sending from a second thread. What arrives is compared field by field with what was
 * sent.
 */
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "support/StaleSocket.h"
#include "support/Warnings.h"

#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace velmora;

class tst_CommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void reading_data() {
        QTest::addColumn<QStringList>("arguments");
        // An outcome without an exit status is compared as -1, through value_or(-1) in the test.
        QTest::addColumn<int>("exitStatus"); // -1: go on
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("newWindow");
        // Text looked for in the output when the exit status is 0 and in the error when it is 1;
        // rows with -1 do not use it.
        QTest::addColumn<QString>("printed");

        QTest::newRow("nothing") << QStringList{} << -1 << QStringList{} << false << QString();
        QTest::newRow("addresses")
            << QStringList{QStringLiteral("http://127.0.0.1/a"), QStringLiteral("ya.ru")} << -1
            << QStringList{QStringLiteral("http://127.0.0.1/a"), QStringLiteral("ya.ru")} << false
            << QString();
        QTest::newRow("new window") << QStringList{QStringLiteral("--new-window")} << -1
                                    << QStringList{} << true << QString();
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QStringList{}
                                 << false << QStringLiteral("velmora 9.8.7\n");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringList{}
                              << false << QStringLiteral("--new-window");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 1
                                        << QStringList{} << false << QStringLiteral("bogus");
    }

    void bookmarkOptions_data() {
        using Kind = BookmarkFileRequest::Kind;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("exitStatus"); // -1: go on
        QTest::newRow("import") << QStringList{u"--import-bookmarks"_qs, u"b.html"_qs}
                                << int(Kind::Import) << u"b.html"_qs << -1;
        // The file is joined to its option by = here and follows as a separate argument in the row
        // above. The folder switch comes before the import it changes.
        QTest::newRow("import with folders")
            << QStringList{u"--bookmark-folders"_qs, u"--import-bookmarks=places.sqlite"_qs}
            << int(Kind::ImportWithFolders) << u"places.sqlite"_qs << -1;
        QTest::newRow("export") << QStringList{u"--export-bookmarks"_qs, u"/tmp/out.html"_qs}
                                << int(Kind::Export) << u"/tmp/out.html"_qs << -1;
        // Import and export together are refused as a whole: the status is 1 and the request keeps
        // neither a kind nor a path.
        QTest::newRow("both") << QStringList{u"--import-bookmarks"_qs, u"a"_qs,
                                             u"--export-bookmarks"_qs, u"b"_qs}
                              << int(Kind::None) << QString() << 1;
        QTest::newRow("no file") << QStringList{u"--import-bookmarks"_qs} << int(Kind::None)
                                 << QString() << 1;
    }
    void bookmarkOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(int, exitStatus);
        // The program's name goes first, as in argv, so the row's own arguments start at the
        // second place.
        const CommandLineOutcome outcome = readCommandLine(
            QStringList{QStringLiteral("velmora")} + arguments, QStringLiteral("1"));
        QCOMPARE(outcome.exitStatus.value_or(-1), exitStatus);
        QCOMPARE(int(outcome.request.bookmarks.kind), kind);
        QCOMPARE(outcome.request.bookmarks.path, path);
        const QString help =
            readCommandLine({u"velmora"_qs, u"--help"_qs}, QStringLiteral("1")).output;
        QVERIFY(help.contains(u"--import-bookmarks"_qs) && help.contains(u"--export-bookmarks"_qs));
    }
    void reading() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitStatus);
        QFETCH(QStringList, addresses);
        QFETCH(bool, newWindow);
        QFETCH(QString, printed);

        const CommandLineOutcome outcome = readCommandLine(
            QStringList{QStringLiteral("velmora")} + arguments, QStringLiteral("9.8.7"));
        QCOMPARE(outcome.exitStatus.value_or(-1), exitStatus);
        QCOMPARE(outcome.request.addresses, addresses);
        QCOMPARE(outcome.request.newWindow, newWindow);
        // A refused command line leaves the output empty and explains itself in the error. For
        // example, --bogus gives status 1 and an error that contains bogus.
        if (exitStatus == 1) {
            QVERIFY(outcome.output.isEmpty());
            QVERIFY2(outcome.error.contains(printed), qPrintable(outcome.error));
        } else if (exitStatus == 0) {
            QVERIFY2(outcome.output.contains(printed), qPrintable(outcome.output));
        }
    }

    // A second start hands its addresses to the first; a socket left by a crash blocks nothing.
    void handOver_data() {
        QTest::addColumn<bool>("stale");
        QTest::newRow("clean start") << false;
        QTest::newRow("stale socket") << true;
    }
    void handOver() {
        QFETCH(bool, stale);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("velmora.socket"));
        if (stale) {
            // The socket file exists but nobody answers on it, so a hand-over has to report
            // failure. The listen below must then succeed on the same path.
            QVERIFY(velmora::test::leaveStaleSocket(path));
            CommandLineRequest nobody;
            QVERIFY(!SingleInstance(path).handOver(nobody, 500));
        }

        SingleInstance running(path);
        QString error;
        QVERIFY2(running.listen(&error), qPrintable(error));
        // The spy is connected before the second thread starts, so the request cannot arrive
        // unnoticed.
        QSignalSpy received(&running, &SingleInstance::requestReceived);

        CommandLineRequest request;
        // The addresses and the path hold Cyrillic letters, so the comparison at the end also
        // shows that text outside ASCII survives the trip.
        request.addresses = {QStringLiteral("http://127.0.0.1:8765/ё"), QStringLiteral("b")};
        request.newWindow = true;
        request.bookmarks = {BookmarkFileRequest::Kind::ImportWithFolders, u"/tmp/б.html"_qs};
        bool taken = false;
        // The second start waits for the answer, so it runs beside this thread's event loop.
        std::thread second([&] { taken = SingleInstance(path).handOver(request); });
        // This wait runs the event loop, which lets the listening side take the request and
        // answer. Joining first would block this thread while the other waits for that answer.
        QTRY_COMPARE(received.count(), 1);
        // The thread writes taken, so it may be read only after the join.
        second.join();
        QVERIFY(taken);
        const auto got = received.at(0).at(0).value<CommandLineRequest>();
        QCOMPARE(got.addresses, request.addresses);
        QVERIFY(got.newWindow);
        QCOMPARE(got.bookmarks.kind, request.bookmarks.kind);
        QCOMPARE(got.bookmarks.path, request.bookmarks.path);
    }

    // Without a socket file the hand-over also returns false, which tells the caller that no
    // running program took the request.
    void noRunningProgram() {
        QTemporaryDir folder;
        QVERIFY(!SingleInstance(folder.filePath(QStringLiteral("none.socket")))
                     .handOver(CommandLineRequest{}, 500));
    }
};

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
