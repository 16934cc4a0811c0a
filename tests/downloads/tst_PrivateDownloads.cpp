/*
 * Drives a real QtWebEngine against two loopback servers and checks what a private view's
 * downloads leave in the downloads window, in the list file and on disk. One server completes its
 * download and the other never does, so a single run holds a finished and a running record side by
 * side. The setup hands the engine's normal and private downloads to the shared services before it
 * registers the windows. The test slot then works through the registry's window, and the cleanup
 * takes everything down in reverse.
 */
#include "app/Config.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "downloads/DownloadsWindows.h"
#include "downloads/frmDownloads.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/QtWebEngine.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace velmora;
using downloads::RecordState;
using velmora::test::LoopbackHttpServer;
using velmora::test::ScriptedDialogs;
using velmora::test::waitUntil;

// A private window's downloads in the downloads window: rows like the others while a private
// view lives, never in the list file, gone with the last private view.
class PrivateDownloadsTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    LoopbackHttpServer server;
    // Answers every request with the start of a long file, then stalls.
    QTcpServer stalling;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<QtWebEngine> engine;

    frmDownloads* window() { return registry().get<frmDownloads>(); }
    // The files the list file names.
    static QStringList listed() {
        // A file that can't be opened gives an empty list, just like a file without records, so an
        // empty result alone doesn't prove that a list was written.
        QFile file(services().appFile(config::DownloadListFileName));
        QStringList paths;
        if (file.open(QIODevice::ReadOnly))
            for (const downloads::DownloadRecord& record :
                 downloads::readDownloadList(file.readAll()))
                paths << record.path;
        return paths;
    }

private Q_SLOTS:
    void initTestCase() {
        test::failOnUnexpectedWarnings();
        QVERIFY(server.start());
        // Port 0 lets the system pick a free port; the test reads it back with serverPort().
        QVERIFY(stalling.listen(QHostAddress::LocalHost, 0));
        connect(&stalling, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // drains them all.
            while (QTcpSocket* socket = stalling.nextPendingConnection()) {
                socket->setParent(&stalling);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The header promises 100000000 bytes and 100000 follow, so the download has
                    // progress but can't complete.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                  "Content-Disposition: attachment; filename=stall.bin\r\n"
                                  "Content-Length: 100000000\r\n\r\n" +
                                  QByteArray(100000, 'x'));
                });
            }
        });
        // Qt's standard paths follow these variables on Linux, so they are set before the engine
        // is made.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        engine = std::make_unique<QtWebEngine>(
            WebEngineSetup{dialogs, server.url(QStringLiteral("/home")), nullptr, {}, {}});
        Services& s = services();
        s.dialogs = dialogs;
        s.settings = std::make_shared<SettingsStore>(home.filePath(QStringLiteral("test.ini")));
        s.appFolder = home.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(s.appFolder));
        s.downloads = engine->downloads();
        s.privateDownloads = engine->privateDownloads();
        registerDownloadsWindows(registry());
    }

    void cleanupTestCase() {
        // Windows go first, then the services' references to the downloads, and the engine that
        // supplied them last.
        registry().destroyAll();
        services().downloads.reset();
        services().privateDownloads.reset();
        engine.reset();
    }

    void aPrivateDownloadHasItsRowButNoLineInTheListAndGoesWithTheWindow() {
        server.page(QStringLiteral("/done"), "private bytes", 200,
                    "Content-Disposition: attachment; filename=done.bin\r\n");
        // The name differs from the server's done.bin, so the path check below shows that the
        // dialog's answer was used.
        const QString done = home.filePath(QStringLiteral("готово.bin"));
        const QString stalled = home.filePath(QStringLiteral("stall.bin"));
        // Answers are queued in the order the downloads start: /done first, then /stall.
        dialogs->saveAnswers.enqueue(done);
        dialogs->saveAnswers.enqueue(stalled);

        QWidget holder;
        holder.resize(640, 480);
        holder.show();
        QPointer<WebView> view = engine->createPrivateView(&holder);
        view->Navigate(server.url(QStringLiteral("/done")));
        // The row count is tested first, so record(0) isn't asked for before the row exists.
        QVERIFY(waitUntil([&] {
            return window()->rowCount() == 1 && window()->record(0).state == RecordState::Completed;
        }));
        QCOMPARE(window()->record(0).path, done);
        QVERIFY(window()->isVisible());
        QVERIFY(window()->rowWidget(0)->isVisibleTo(window()));
        QVERIFY(window()
                    ->rowWidget(0)
                    ->findChild<QPushButton*>(QStringLiteral("open"))
                    ->isVisibleTo(window()));

        view->Navigate(QStringLiteral("http://127.0.0.1:%1/stall").arg(stalling.serverPort()));
        QVERIFY(waitUntil(
            [&] { return window()->rowCount() == 2 && window()->record(1).received > 0; }));
        QCOMPARE(window()->record(1).state, RecordState::Running);
        QVERIFY(window()
                    ->rowWidget(1)
                    ->findChild<QPushButton*>(QStringLiteral("cancel"))
                    ->isVisibleTo(window()));
        // Only a thousandth of the file has arrived; a bar in whole percent, rounded down, would
        // still show 0.
        QVERIFY(window()->rowWidget(1)->findChild<QProgressBar*>()->value() > 0);
        // Saving while both rows are present makes the empty list below a result of leaving them
        // out.
        window()->saveBeforeEnd();
        QVERIFY(QFile::exists(services().appFile(config::DownloadListFileName)));
        QCOMPARE(listed(), QStringList());

        // This is the only private view, so its end must also end the private profile.
        delete view.data();
        QVERIFY(waitUntil([&] { return window()->rowCount() == 0; }));
        QVERIFY(engine->privateProfile() == nullptr);
        // The file the user kept stays; the one cut short leaves nothing.
        QVERIFY(QFile::exists(done));
        // The wildcard also catches a partial file with a suffix after the name, and the wait
        // allows for a late removal.
        QVERIFY(waitUntil([&] {
            return QDir(home.path())
                .entryList({QStringLiteral("stall*")}, QDir::Files | QDir::Hidden)
                .isEmpty();
        }));
        QCOMPARE(listed(), QStringList());
    }
};

VELMORA_WEBENGINE_TEST_MAIN(PrivateDownloadsTest)
#include "tst_PrivateDownloads.moc"
