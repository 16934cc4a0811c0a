/*
 * Operates the FTP window through its buttons and tree, then compares the message boxes, the nodes
 * and the files on both sides with what is expected. The servers start once and are shared by the
 * test functions, while init() gives each function a new window, environment and local folder. A
 * test that adds something to a server therefore has to remove it again, or later tests count
 * wrong. Answers to message boxes are queued before the click that raises them, because that click
 * returns only when the command has ended.
 */
#include "FtpWindowFixture.h"
#include "platform/CurlFtp.h"
#include "support/FileBytes.h"
#include "support/ProftpdServer.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace velmora;
using velmora::test::fileBytes;
using velmora::test::ProftpdServer;

// The FTP window against real proftpd servers on loopback: one lists with MLSD, the other
// refuses MLSD so that the window reads LIST.
class FtpWindowTest : public test::FtpWindowFixture {
    Q_OBJECT

    std::unique_ptr<ProftpdServer> mlsd_;
    // Used only by the listOnly rows of the login test; the other tests talk to mlsd_.
    std::unique_ptr<ProftpdServer> listOnly_;

    // Handed to startPair() as the servers' content. The top level gets five entries (empty,
    // incoming, pub, readme, slow), which is the 5 that several tests compare with.
    static void fill(const ProftpdServer& server) {
        for (const char* folder : {"pub", "pub/linux", "incoming", "empty"})
            server.makeFolder(QLatin1String(folder));
        server.writeFile(QStringLiteral("readme"), "hello\nworld\n");
        server.writeFile(QStringLiteral("pub/notes.txt"), "one\ntwo\n");
        QByteArray big;
        // 2 MiB of a pattern that repeats only every 251 bytes: 0, 131, 11, 142 and so on. As 251
        // does not divide any power of two, blocks put together at a wrong offset show up when the
        // file is compared. The product stays below 2^32.
        for (quint32 i = 0; i < (2u << 20); ++i)
            big.append(static_cast<char>((i * 131u) % 251u));
        server.writeFile(QStringLiteral("slow/big.bin"), big);
    }

    QString server() const { return mlsd_->address(); }

    // "Новое соединение" and "Соединиться" with the server's address.
    bool connectTo(const QString& address, const QString& user = {}, const QString& password = {}) {
        // Comes first because it makes the window ready for a connection. True means only that the
        // command ended within the time limit, not that the login worked: wrongPassword() gets
        // true as well.
        ui_->button("cmdInternetOpen")->click();
        ui_->typeConnection(address, user, password);
        return ui_->click("cmdConnect");
    }

private Q_SLOTS:
    void initTestCase() {
        const QString reason = ProftpdServer::unavailableReason();
        // Skipping here skips the whole class, so a machine without proftpd reports no failures.
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        QVERIFY2(ProftpdServer::startPair(mlsd_, listOnly_, fill, &why), qPrintable(why));
    }

    void init() {
        // Set before the window opens, so that warnings raised while opening count too.
        velmora::test::failOnUnexpectedWarnings();
        QVERIFY(openWindow(std::make_shared<CurlFtpService>()));
    }

    // Runs after a failed test as well, so an early return from a check leaves no window open.
    void cleanup() { closeWindow(); }

    // Folders "closed", files "leaf", texts the server's name and the path below it.
    void connectingShowsTheLoginDirectory_data() { ProftpdServer::addLoginCases(); }
    void connectingShowsTheLoginDirectory() {
        QFETCH(bool, listOnly);
        QFETCH(bool, anonymous);
        QFETCH(bool, passive);
        // Both operands are lvalues of one type, so the choice refers to a pointer and moves
        // nothing.
        const QString address = (listOnly ? listOnly_ : mlsd_)->address();
        ui_->find<QCheckBox>("chkPassive")->setChecked(passive);
        QVERIFY(connectTo(address, anonymous ? QString() : ProftpdServer::User,
                          anonymous ? QString() : ProftpdServer::Password));
        QCOMPARE(env_->dialogs().texts(), QStringList());
        QCOMPARE(ui_->rootCount(), 1);
        QCOMPARE(ui_->picture(address), QStringLiteral("root"));
        QStringList listed = ui_->children(address);
        // The order of a server's listing is not fixed, so both sides are compared sorted.
        listed.sort();
        QCOMPARE(listed, (QStringList{address + QStringLiteral("/empty:closed"),
                                      address + QStringLiteral("/incoming:closed"),
                                      address + QStringLiteral("/pub:closed"),
                                      address + QStringLiteral("/readme:leaf"),
                                      address + QStringLiteral("/slow:closed")}));
        // Connected: the two buttons swap, so a second connect cannot be started.
        QVERIFY(ui_->button("cmdDisconnect")->isEnabled());
        QVERIFY(!ui_->button("cmdConnect")->isEnabled());
    }

    void expandAndCollapse() {
        QVERIFY(connectTo(server()));
        const QString pub = server() + QStringLiteral("/pub");
        // Enter on a closed folder lists it; Enter on an open one closes it again, as further
        // down.
        QVERIFY(ui_->activate(pub));
        QCOMPARE(ui_->picture(pub), QStringLiteral("open"));
        QStringList listed = ui_->children(pub);
        listed.sort();
        QCOMPARE(listed, (QStringList{pub + QStringLiteral("/linux:closed"),
                                      pub + QStringLiteral("/notes.txt:leaf")}));
        QVERIFY(ui_->tree()->isExpanded(ui_->node(pub)));
        // Deeper: the remote directory is counted from the server's top.
        QVERIFY(ui_->activate(pub + QStringLiteral("/linux")));
        // pub has two entries and pub/linux none, so this message proves that the second change of
        // directory reached linux.
        QCOMPARE(env_->dialogs().texts(), QStringList{QStringLiteral("This directory is empty!")});

        QVERIFY(ui_->activate(pub));
        QCOMPARE(ui_->picture(pub), QStringLiteral("closed"));
        // Closing removes the child nodes instead of hiding them, which is why the next opening
        // has to ask the server.
        QCOMPARE(ui_->childCount(pub), 0);
        QVERIFY(!ui_->node(pub + QStringLiteral("/linux")).isValid());
        // Opened again, it is listed afresh.
        mlsd_->writeFile(QStringLiteral("pub/new.txt"), "n");
        QVERIFY(ui_->activate(pub));
        // linux, notes.txt and the new file.
        QCOMPARE(ui_->childCount(pub), 3);
        // The server is shared: left in place, the file would break other tests that list pub.
        QFile::remove(mlsd_->path(QStringLiteral("pub/new.txt")));

        // A root or a file does nothing.
        env_->dialogs().shown.clear();
        QVERIFY(ui_->activate(server()));
        QVERIFY(ui_->activate(server() + QStringLiteral("/readme")));
        // Still the five entries: Enter on the root neither closed it nor listed it a second time.
        QCOMPARE(ui_->childCount(server()), 5);
        QVERIFY(env_->dialogs().shown.isEmpty());
    }

    void emptyAndMissingDirectories() {
        QVERIFY(connectTo(server()));
        const QString empty = server() + QStringLiteral("/empty");
        QVERIFY(ui_->activate(empty));
        QCOMPARE(env_->dialogs().texts(), QStringList{QStringLiteral("This directory is empty!")});
        // The folder counts as open although it has no children.
        QCOMPARE(ui_->picture(empty), QStringLiteral("open"));
        QCOMPARE(ui_->childCount(empty), 0);

        // The folder goes away on the server: the directory change fails ("rcd"), answered No,
        // and the directory still current is listed under the node.
        mlsd_->makeFolder(QStringLiteral("gone"));
        QVERIFY(ui_->activate(empty));
        // The tree was filled before "gone" existed, so connecting again is what brings its node
        // in. Only then is the folder deleted, which leaves a node without a directory. The
        // address is still in its box, so cmdInternetOpen is not needed.
        QVERIFY(ui_->click("cmdDisconnect"));
        QVERIFY(ui_->click("cmdConnect"));
        QDir(mlsd_->path(QStringLiteral("gone"))).removeRecursively();
        env_->dialogs().shown.clear();
        // Answers are used in order: Ok for the server's text, No for the question whether to
        // close.
        env_->dialogs().messageAnswers.enqueue(DialogAnswer::Ok);
        env_->dialogs().messageAnswers.enqueue(DialogAnswer::No);
        QVERIFY(ui_->activate(server() + QStringLiteral("/gone")));
        const QStringList shown = env_->dialogs().texts();
        QCOMPARE(shown.size(), 2);
        // 550 stands twice: once as the reply's number and once as the start of the reply text.
        // What follows is the server's wording and is not compared.
        QVERIFY2(shown[0].startsWith(QStringLiteral("rcd Extd Err: 550 550 ")),
                 qPrintable(shown[0]));
        QCOMPARE(shown[1], QStringLiteral("rcd Err: 12003\r\nClose Connection and Session?"));
        // The current directory is still the top one, so its five entries appear under "gone".
        QCOMPARE(ui_->childCount(server() + QStringLiteral("/gone")), 5);
        QVERIFY(ui_->button("cmdDisconnect")->isEnabled());
    }

    void getReplacesTheLocalFile() {
        QVERIFY(connectTo(server()));
        // 31 bytes against the 12 that arrive: overwriting without truncating would leave a tail.
        QVERIFY(test::writeBytes(local_->filePath(QStringLiteral("readme")),
                                 "old and longer than the new one"));
        QVERIFY(ui_->select(server() + QStringLiteral("/readme")));
        QVERIFY(ui_->click("cmdGet"));
        QCOMPARE(fileBytes(local_->filePath(QStringLiteral("readme"))),
                 QByteArray("hello\nworld\n"));

        // FTP's ASCII type sends line ends as CRLF; the local file must hold plain \n again.
        ui_->find<QRadioButton>("optAscii")->click();
        // The file's node exists only once its folder has been listed.
        QVERIFY(ui_->activate(server() + QStringLiteral("/pub")));
        QVERIFY(ui_->select(server() + QStringLiteral("/pub/notes.txt")));
        QVERIFY(ui_->click("cmdGet"));
        QCOMPARE(fileBytes(local_->filePath(QStringLiteral("notes.txt"))),
                 QByteArray("one\ntwo\n"));
        QVERIFY(env_->dialogs().shown.isEmpty());
        // The exact list, hidden files included, shows that no partial file stayed behind.
        QCOMPARE(QDir(local_->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("notes.txt"), QStringLiteral("readme")}));
    }

    void getOfAFolderFailsWithTheServersError() {
        QVERIFY(connectTo(server()));
        QVERIFY(ui_->select(server() + QStringLiteral("/pub")));
        // The same pair of boxes as for a failed change of directory: the server's text, then the
        // question.
        env_->dialogs().messageAnswers.enqueue(DialogAnswer::Ok);
        env_->dialogs().messageAnswers.enqueue(DialogAnswer::No);
        QVERIFY(ui_->click("cmdGet"));
        const QStringList shown = env_->dialogs().texts();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].startsWith(QStringLiteral("FtpGetFile Extd Err: 550 550 ")),
                 qPrintable(shown[0]));
        QVERIFY(!QFile::exists(local_->filePath(QStringLiteral("pub"))));
    }

    void putRefreshesTheNode_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("a folder") << QStringLiteral("/incoming");
        QTest::newRow("the root") << QString();
    }
    void putRefreshesTheNode() {
        QFETCH(QString, folder);
        QVERIFY(connectTo(server(), ProftpdServer::User, ProftpdServer::Password));
        // The blank tests that such a name survives the command; the number keeps the rows' files
        // apart.
        const QString name = QStringLiteral("upload %1.txt").arg(folder.isEmpty() ? 1 : 2);
        QVERIFY(test::writeBytes(local_->filePath(name), "up\nloaded\n"));
        // The file was written after the list box was filled, so this retries for up to 5 s until
        // it shows up.
        QVERIFY(ui_->selectLocalFile(name));
        const QString key = server() + folder;
        QVERIFY(ui_->select(key));
        QVERIFY(ui_->click("cmdPut"));
        QCOMPARE(env_->dialogs().texts(), QStringList());
        // Server paths have no leading slash: "/incoming" gives "incoming/upload 2.txt", the root
        // just "upload 1.txt".
        const QString stored = folder.isEmpty() ? name : folder.mid(1) + u'/' + name;
        QCOMPARE(mlsd_->readFile(stored), QByteArray("up\nloaded\n"));
        QVERIFY(ui_->children(key).contains(key + u'/' + name + QStringLiteral(":leaf")));
        // The folder was never activated: the upload itself lists and opens it. The root keeps its
        // own picture.
        QCOMPARE(ui_->picture(key),
                 folder.isEmpty() ? QStringLiteral("root") : QStringLiteral("open"));
        QVERIFY(QFile::remove(mlsd_->path(stored)));
    }

    // 530: the server's text, then the question; Yes closes everything.
    void wrongPassword() {
        env_->dialogs().messageAnswers.enqueue(DialogAnswer::Ok);
        env_->dialogs().messageAnswers.enqueue(DialogAnswer::Yes);
        QVERIFY(connectTo(server(), ProftpdServer::User, QStringLiteral("wrong")));
        QCOMPARE(env_->dialogs().texts(),
                 (QStringList{QStringLiteral("InternetConnect Extd Err: 530 530 Login incorrect."),
                              QStringLiteral("InternetConnect Err: 12003\r\nClose Connection and "
                                             "Session?")}));
        QCOMPARE(env_->dialogs().shown[1].buttons, DialogButtons::YesNo);
        // Yes ends the session too, so the window is back where only cmdInternetOpen can start
        // anew.
        for (const char* name : {"txtServer", "txtUser", "txtPassword", "txtProxy"})
            QVERIFY(ui_->box(name)->text().isEmpty());
        QVERIFY(ui_->button("cmdInternetOpen")->isEnabled());
        QVERIFY(!ui_->button("cmdConnect")->isEnabled());
        QCOMPARE(ui_->rootCount(), 0);
    }

    // A download that breaks off leaves no file under the target's name, only its partial
    // file; the next connection works, and Get of the same file offers to go on from there.
    void brokenDownloadResumes_data() {
        QTest::addColumn<bool>("kill");
        QTest::newRow("server killed") << true;
        QTest::newRow("stopped by the user") << false;
    }
    void brokenDownloadResumes() {
        QFETCH(bool, kill);
        QVERIFY(connectTo(server()));
        const QString big = server() + QStringLiteral("/slow/big.bin");
        QVERIFY(ui_->activate(server() + QStringLiteral("/slow")));
        QVERIFY(ui_->select(big));
        // Clicked directly, because ui_->click() would wait for the transfer to end.
        ui_->button("cmdGet")->click();
        auto* progress = ui_->find<QProgressBar>("TransferProgress");
        // Waits for the first bytes: breaking off earlier could leave an empty partial file, with
        // nothing to resume.
        QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, 5000);
        QVERIFY(ui_->window->busy());
        QVERIFY(!ui_->button("cmdGet")->isEnabled());
        QVERIFY(ui_->button("cmdStop")->isEnabled());
        if (kill)
            mlsd_->killSessions();
        else
            ui_->button("cmdStop")->click();
        QVERIFY(ui_->waitIdle());
        // The code tells the two causes apart: 12030 when the server drops the session, 12017
        // after Stop.
        QCOMPARE(env_->dialogs().texts(),
                 QStringList{QStringLiteral("FtpGetFile Err: %1\r\nClose Connection and Session?")
                                 .arg(kill ? 12030 : 12017)});
        QCOMPARE(QDir(local_->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("big.bin.part")});
        // Measured before the second Get, which adds to this file; the question must name this
        // very size.
        const qint64 kept = QFileInfo(local_->filePath(QStringLiteral("big.bin.part"))).size();
        QVERIFY(kept > 0);

        QVERIFY(ui_->click("cmdDisconnect"));
        QVERIFY(ui_->click("cmdConnect"));
        QCOMPARE(ui_->childCount(server()), 5);
        QVERIFY(ui_->activate(server() + QStringLiteral("/slow")));
        QVERIFY(ui_->select(big));
        env_->dialogs().shown.clear();
        env_->dialogs().messageAnswers.enqueue(DialogAnswer::Yes);
        // Allows 30 s instead of the usual 10, as the rest of the 2 MiB has to arrive.
        QVERIFY(ui_->click("cmdGet", 30000));
        QCOMPARE(env_->dialogs().texts(),
                 QStringList{QStringLiteral("Продолжить загрузку с %1 байт?").arg(kept)});
        QCOMPARE(env_->dialogs().shown[0].buttons, DialogButtons::YesNo);
        // Comparing all bytes catches a gap or an overlap where the two parts meet.
        QCOMPARE(fileBytes(local_->filePath(QStringLiteral("big.bin"))),
                 mlsd_->readFile(QStringLiteral("slow/big.bin")));
        // The partial file is gone once the download is complete.
        QCOMPARE(QDir(local_->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("big.bin")});
    }

    void closingTheWindowDuringATransfer() {
        QVERIFY(connectTo(server()));
        QVERIFY(ui_->activate(server() + QStringLiteral("/slow")));
        QVERIFY(ui_->select(server() + QStringLiteral("/slow/big.bin")));
        ui_->button("cmdGet")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ui_->find<QProgressBar>("TransferProgress")->value() > 0, 5000);
        QElapsedTimer clock;
        clock.start();
        ui_->window->close();
        // close() must not wait for the download to finish.
        QVERIFY(clock.elapsed() < 1500);
        // The pointer turns null when the window is destroyed, which may need the event loop to
        // run first.
        QTRY_VERIFY(!ui_->window);
        // The target's name appears only for a complete download, even when the window goes away.
        QVERIFY(!QFile::exists(local_->filePath(QStringLiteral("big.bin"))));
    }
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is defined in this
// source file, not in a header.
QTEST_MAIN(FtpWindowTest)
#include "tst_FrmFTP.moc"
