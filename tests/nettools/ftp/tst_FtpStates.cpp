/*
 * Drives the FTP window against a fake service and checks, after user actions, which widgets are
 * enabled, what the tree holds, which calls reached the service and which dialogs appeared. init()
 * fills the fake's remote directories and opens the window; the test slots then type, click and
 * select through the fixture's ui_ helper. The call log grows during a test, so later steps
 * compare its tail, count in it or remember its size, while the dialog list is cleared where only
 * newer messages matter. treeRules() differs: it calls the path and drive functions directly.
 */
#include "FakeFtp.h"
#include "FtpWindowFixture.h"
#include "nettools/ftp/FtpTree.h"
#include "nettools/ftp/LocalDrives.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using namespace velmora;

namespace {

// The server name typed into the window is also the text of the tree's root, so the item keys
// begin with it: Server + "/pub" is the top folder pub.
const QString Server = QStringLiteral("ftp.example");

} // namespace

// The FTP window's states, controls and messages through a fake session, and the rules beside
// it.
class FtpStatesTest : public test::FtpWindowFixture {
    Q_OBJECT

    std::shared_ptr<test::FakeFtpService> ftp_;

    // Which of the state table's controls are enabled, in the table's order.
    QString enabledControls() const {
        // findChild() returns null for an unknown name and the result is used at once, so each
        // listed name must belong to a widget of the window.
        QStringList on;
        for (const char* name : {"txtServer", "txtUser", "txtPassword", "cmdConnect",
                                 "cmdDisconnect", "chkPassive", "cmdClosehOpen", "cmdInternetOpen",
                                 "txtProxy", "optBin", "optAscii", "cmdGet", "cmdPut"})
            if (ui_->window->findChild<QWidget*>(QLatin1String(name))->isEnabled())
                on.append(QLatin1String(name));
        return on.join(u' ');
    }

    // The Internet handle comes first, because cmdConnect is disabled without it. A successful run
    // logs three calls (open, connect, list), which is why tests look at later ones from mid(3).
    // The name hides QObject::connect within this class. A failing QVERIFY returns from this
    // helper only, not from the calling test.
    void connect() {
        ui_->button("cmdInternetOpen")->click();
        ui_->typeConnection(Server, QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY(ui_->click("cmdConnect"));
    }

private Q_SLOTS:
    // Qt Test runs this before each test slot, so no test sees the calls or directories of
    // another.
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        ftp_ = std::make_shared<test::FakeFtpService>();
        // 17 is 16 with one more bit set, yet "ro" is expected as a leaf: the attribute must be
        // compared as a whole value, not tested for the bit.
        ftp_->directories.insert(QStringLiteral("/"), {{QStringLiteral("pub"), 16},
                                                       {QStringLiteral("readme"), 128},
                                                       {QStringLiteral(".."), 16},
                                                       {QStringLiteral("ro"), 17}});
        // This ".." carries 128 and so becomes a leaf, while the one in "/" carries 16 and becomes
        // a folder. unsafeNamesAreRefused() needs both kinds.
        ftp_->directories.insert(QStringLiteral("/pub"), {{QStringLiteral(".."), 128}});
        ftp_->directories.insert(QStringLiteral("/home/bob"), {{QStringLiteral("mine"), 16}});
        // The test keeps its own pointer to the fake, so a test can still change directories, the
        // login directory or the connect error after the window is open.
        QVERIFY(openWindow(ftp_));
    }
    void cleanup() { closeWindow(); }

    // One window passes through its states in order: no handle, handle open, connected,
    // disconnected, closed. Each step builds on the one before, so they cannot be reordered.
    void controlsFollowTheStates() {
        QCOMPARE(ui_->window->windowTitle(), QStringLiteral("FTP клиент"));
        // Every caption shows whole.
        for (const QLabel* label : ui_->window->findChildren<QLabel*>())
            QVERIFY2(
                QFontMetrics(label->font()).horizontalAdvance(label->text()) <=
                    label->contentsRect().width(),
                qPrintable(label->objectName() +
                           QStringLiteral(": %1 > %2")
                               .arg(QFontMetrics(label->font()).horizontalAdvance(label->text()))
                               .arg(label->contentsRect().width())));
        QVERIFY(ui_->find<QCheckBox>("chkPassive")->isChecked());
        QVERIFY(ui_->find<QRadioButton>("optBin")->isChecked());
        QCOMPARE(enabledControls(), QStringLiteral("cmdInternetOpen txtProxy"));

        // The proxy has to be typed before the click: its text goes into the open call, and the
        // box is disabled once the handle exists.
        ui_->box("txtProxy")->setText(QStringLiteral("gate:2121"));
        ui_->button("cmdInternetOpen")->click();
        QCOMPARE(ftp_->calls, QStringList{QStringLiteral("open gate:2121")});
        QCOMPARE(enabledControls(), QStringLiteral("txtServer txtUser txtPassword cmdConnect "
                                                   "chkPassive cmdClosehOpen optBin optAscii"));

        // The cleared box must show up as "active" in the connect call below.
        ui_->find<QCheckBox>("chkPassive")->setChecked(false);
        ui_->typeConnection(Server, QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY(ui_->click("cmdConnect"));
        // Compared with the state before, cmdConnect gives way to cmdDisconnect, and cmdGet and
        // cmdPut join; the connection's text boxes stay enabled.
        QCOMPARE(enabledControls(), QStringLiteral("txtServer txtUser txtPassword cmdDisconnect "
                                                   "chkPassive cmdClosehOpen optBin optAscii "
                                                   "cmdGet cmdPut"));
        QCOMPARE(ftp_->calls.mid(1), (QStringList{QStringLiteral("connect ftp.example bob active"),
                                                  QStringLiteral("list /")}));

        // Disconnect keeps the Internet handle: connecting again needs no new one.
        QVERIFY(ui_->click("cmdDisconnect"));
        QCOMPARE(ui_->rootCount(), 0);
        QVERIFY(ui_->button("cmdConnect")->isEnabled());
        // Nothing is typed again, so this also shows that disconnecting leaves the connection's
        // text boxes filled.
        QVERIFY(ui_->click("cmdConnect"));
        QCOMPARE(ftp_->calls.count(QStringLiteral("open gate:2121")), 1);

        // Closing is done straight from the connected state, without cmdDisconnect first, and must
        // empty the tree as well as the boxes.
        ui_->button("cmdClosehOpen")->click();
        QCOMPARE(enabledControls(), QStringLiteral("cmdInternetOpen txtProxy"));
        for (const char* name : {"txtServer", "txtUser", "txtPassword", "txtProxy"})
            QVERIFY(ui_->box(name)->text().isEmpty());
        QCOMPARE(ui_->rootCount(), 0);
        // The dialog list was not cleared in this test, so this covers the whole walk.
        QVERIFY(env_->dialogs().shown.isEmpty());
        // Nothing of the connection, the password least of all, went into the settings.
        QVERIFY(!env_->readFile(QStringLiteral("settings.ini")).contains("pw"));
    }

    void treeFromTheLoginDirectory() {
        ftp_->loginDirectory = QStringLiteral("/home/bob");
        connect();
        QCOMPARE(ui_->children(Server), QStringList{Server + QStringLiteral("/mine:closed")});
        // Expanding counts from the server's top, not from the login directory.
        QVERIFY(ui_->activate(Server + QStringLiteral("/mine")));
        // Entries 0 to 2 are open, connect and list. The fourth is "cd /mine", although the entry
        // came from the listing of /home/bob.
        QCOMPARE(ftp_->calls.mid(3, 1), QStringList{QStringLiteral("cd /mine")});
    }

    // Attribute 16 alone is a folder; "..", listed by the server, is kept as it came.
    void picturesAndTransferTypes() {
        connect();
        // Each child reads as its path, a colon and its picture, in listing order.
        QCOMPARE(ui_->children(Server), (QStringList{Server + QStringLiteral("/pub:closed"),
                                                     Server + QStringLiteral("/readme:leaf"),
                                                     Server + QStringLiteral("/..:closed"),
                                                     Server + QStringLiteral("/ro:leaf")}));
        QVERIFY(ui_->select(Server + QStringLiteral("/readme")));
        QVERIFY(ui_->click("cmdGet"));
        ui_->find<QRadioButton>("optAscii")->click();
        QVERIFY(ui_->click("cmdGet"));
        ui_->find<QRadioButton>("optBin")->click();
        QVERIFY(ui_->click("cmdGet"));
        // The last number follows the option button: 2 for optBin, which is also the initial
        // choice, and 1 for optAscii. The filter leaves out other calls made along the way.
        QCOMPARE(ftp_->calls.filter(QStringLiteral("get ")),
                 (QStringList{QStringLiteral("get readme 2"), QStringLiteral("get readme 1"),
                              QStringLiteral("get readme 2")}));
    }

    // The tree's model as the tree showed its items: rows in listing order with the path as
    // their text, one icon for each picture, and a selection that goes with the nodes.
    void modelRowsIconsAndSelection() {
        // The names are neither sorted nor unique, so the result "b", "a" shows that listing order
        // is kept and that the second "b" is dropped.
        ftp_->directories.insert(
            QStringLiteral("/pub"),
            {{QStringLiteral("b"), 128}, {QStringLiteral("a"), 16}, {QStringLiteral("b"), 128}});
        connect();
        const QAbstractItemModel* model = ui_->model();
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex root = model->index(0, 0);
        QCOMPARE(root.data().toString(), Server);
        QCOMPARE(model->rowCount(root), 4);
        // Copies of one QIcon share a cacheKey, while icons built separately differ even if they
        // look alike. Equal keys therefore mean that the model hands out the same icon.
        const auto iconOf = [](const QModelIndex& index) {
            return qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).cacheKey();
        };
        // These are plain indexes, not persistent ones. pub stays usable below because opening and
        // closing it changes the rows under it, not its own row; after the disconnect it must not
        // be used.
        const QModelIndex pub = model->index(0, 0, root);
        const QModelIndex readme = model->index(1, 0, root);
        QCOMPARE(pub.data(Qt::ToolTipRole).toString(), Server + QStringLiteral("/pub"));
        QCOMPARE(iconOf(pub), iconOf(model->index(2, 0, root)));
        QVERIFY(iconOf(pub) != iconOf(readme) && iconOf(pub) != iconOf(root) &&
                iconOf(readme) != iconOf(root));
        // The flag tells the view that an item can never be opened. A folder must lack it even
        // while it has no rows, or it could not be expanded later.
        QVERIFY(model->flags(readme) & Qt::ItemNeverHasChildren);
        QVERIFY(!(model->flags(pub) & Qt::ItemNeverHasChildren));

        // Opened, the folder shows the open picture and its entries, a name listed twice once.
        const qint64 closedIcon = iconOf(pub);
        QVERIFY(ui_->activate(Server + QStringLiteral("/pub")));
        QVERIFY(iconOf(pub) != closedIcon);
        QCOMPARE(ui_->children(Server + QStringLiteral("/pub")),
                 (QStringList{Server + QStringLiteral("/pub/b:leaf"),
                              Server + QStringLiteral("/pub/a:closed")}));
        QVERIFY(ui_->tree()->isExpanded(pub));

        // Closed again, the folder drops its entries; a selected entry goes with its node.
        QVERIFY(ui_->activate(Server + QStringLiteral("/pub")));
        // Activating toggles: the first call opened the folder and this second one closed it.
        QCOMPARE(model->rowCount(pub), 0);
        QCOMPARE(iconOf(pub), closedIcon);
        // The selected node is removed by the disconnect. Reconnecting brings back an item with
        // the same path, but Get must still ask for a selection.
        QVERIFY(ui_->select(Server + QStringLiteral("/readme")));
        QVERIFY(ui_->click("cmdDisconnect"));
        QVERIFY(ui_->click("cmdConnect"));
        env_->dialogs().shown.clear();
        QVERIFY(ui_->click("cmdGet"));
        QCOMPARE(env_->dialogs().texts(),
                 QStringList{QStringLiteral("Please select the item to GET!")});
    }

    // A remote name that would not be a plain local file name is never written locally.
    void unsafeNamesAreRefused() {
        connect();
        // The folder has to be opened first, or the key "/pub/.." would not exist to be selected.
        QVERIFY(ui_->activate(Server + QStringLiteral("/pub")));
        for (const QString& key :
             {Server + QStringLiteral("/.."), Server + QStringLiteral("/pub/..")}) {
            env_->dialogs().shown.clear();
            // An unchanged size proves that the refusal comes before any request, even a change of
            // directory.
            const qsizetype before = ftp_->calls.size();
            QVERIFY(ui_->select(key));
            QVERIFY(ui_->click("cmdGet"));
            QCOMPARE(
                env_->dialogs().texts(),
                QStringList{QStringLiteral("The name \"..\" cannot be used for a local file!")});
            QCOMPARE(ftp_->calls.size(), before);
        }
        QVERIFY(QDir(local_->path()).entryList(QDir::Files).isEmpty());
    }

    void messagesWithoutASession() {
        // Get and Put are disabled without a session; the tree is not.
        QVERIFY(!ui_->button("cmdGet")->isEnabled());
        QVERIFY(!ui_->button("cmdPut")->isEnabled());
        // The Return key activates the tree without a button, so it can reach the session check
        // while Get and Put are disabled.
        QTest::keyClick(ui_->tree(), Qt::Key_Return);
        QVERIFY(ui_->waitIdle());
        QCOMPARE(env_->dialogs().texts(), QStringList{QStringLiteral("No in session!")});

        env_->dialogs().shown.clear();
        ui_->button("cmdInternetOpen")->click();
        QVERIFY(ui_->click("cmdConnect"));
        QCOMPARE(env_->dialogs().texts(),
                 QStringList{QStringLiteral("Please enter a server name!")});
        // The space after "open" is followed by an empty proxy. No connect call is logged, so the
        // missing server name is caught before the service is asked.
        QCOMPARE(ftp_->calls, QStringList{QStringLiteral("open ")});
    }

    void messagesWithASession() {
        connect();
        // Get, Put and Return below need a tree with nothing selected.
        ui_->tree()->clearSelection();
        QVERIFY(ui_->click("cmdGet"));
        QVERIFY(ui_->click("cmdPut"));
        QTest::keyClick(ui_->tree(), Qt::Key_Return);
        QVERIFY(ui_->waitIdle());
        QVERIFY(ui_->select(Server + QStringLiteral("/readme")));
        QVERIFY(ui_->click("cmdPut"));
        QVERIFY(ui_->select(Server + QStringLiteral("/pub")));
        QVERIFY(ui_->click("cmdPut"));
        // One message for each action, in order: Get, Put and Return without a selection, Put on
        // the leaf readme, then Put on the folder pub, which passes the directory check and stops
        // at the missing local file.
        QCOMPARE(env_->dialogs().texts(),
                 (QStringList{QStringLiteral("Please select the item to GET!"),
                              QStringLiteral("Please select a remote directory to PUT to!"),
                              QStringLiteral("no Selection to enumerate"),
                              QStringLiteral("Please select a remote directory to PUT to!"),
                              QStringLiteral("Please select a local file to put")}));

        // Get with the root selected: no directory to change to, then a download of a file
        // named like the server, which fails.
        env_->dialogs().shown.clear();
        QVERIFY(ui_->select(Server));
        QVERIFY(ui_->click("cmdGet"));
        QCOMPARE(env_->dialogs().texts(),
                 (QStringList{QStringLiteral("Please enter the directory to CD"),
                              QStringLiteral("FtpGetFile Extd Err: 550 550 ftp.example: no"),
                              QStringLiteral("FtpGetFile Err: 12003\r\nClose Connection and "
                                             "Session?")}));
        QVERIFY(ui_->button("cmdDisconnect")->isEnabled());
    }

    void putIntoTheRootChangesToTheTop() {
        connect();
        // An empty file is enough, but it must exist before it can be selected in the local list.
        QFile local(local_->filePath(QStringLiteral("up.txt")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.close();
        QVERIFY(ui_->selectLocalFile(QStringLiteral("up.txt")));
        QVERIFY(ui_->select(Server));
        QVERIFY(ui_->click("cmdPut"));
        // After the upload the directory is entered and listed again, which brings the new file
        // into the tree.
        QCOMPARE(ftp_->calls.mid(3),
                 (QStringList{QStringLiteral("cd /"), QStringLiteral("put up.txt 2"),
                              QStringLiteral("cd /"), QStringLiteral("list /")}));
        QVERIFY(ui_->children(Server).contains(Server + QStringLiteral("/up.txt:leaf")));
    }

    void connectFailureAnsweredNoStaysOpen() {
        ftp_->connectError = ftperror::CannotConnect;
        // The answer is queued before connecting because the question appears while the click is
        // being handled.
        env_->dialogs().messageAnswers.enqueue(DialogAnswer::No);
        connect();
        QCOMPARE(env_->dialogs().texts(),
                 QStringList{QStringLiteral("InternetConnect Err: 12029\r\nClose Connection and "
                                            "Session?")});
        // Answering No keeps the handle and the typed server, so the user can try again at once.
        QVERIFY(ui_->button("cmdConnect")->isEnabled());
        QCOMPARE(ui_->box("txtServer")->text(), Server);
    }

    void treeRules() {
        using namespace ftptree;
        // The server name is cut from the front of the path: "srv/pub/linux" gives "/pub/linux",
        // and "srv" alone gives "/". A path that does not start with the server comes back
        // unchanged.
        QCOMPARE(remoteDirectory(QStringLiteral("srv/pub/linux"), QStringLiteral("srv")),
                 QStringLiteral("/pub/linux"));
        QCOMPARE(remoteDirectory(QStringLiteral("srv"), QStringLiteral("srv")),
                 QStringLiteral("/"));
        QCOMPARE(remoteDirectory(QStringLiteral("/pub"), QStringLiteral("other")),
                 QStringLiteral("/pub"));
        QCOMPARE(uploadDirectory(QStringLiteral("srv"), QStringLiteral("srv")),
                 QStringLiteral("/"));
        // The head keeps its slash; without any slash it is empty.
        QCOMPARE(splitAtLastSlash(QStringLiteral("srv/pub/a b")).head, QStringLiteral("srv/pub/"));
        QCOMPARE(splitAtLastSlash(QStringLiteral("srv")).head, QString());
        for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."),
                                   QStringLiteral("a\\b"), QStringLiteral("a") + QChar(u'\0')})
            QVERIFY2(!isSafeLocalName(bad), qPrintable(bad));
        // Only "." and ".." are special among names made of dots; three dots are an ordinary file
        // name.
        QVERIFY(isSafeLocalName(QStringLiteral("...")));
        QVERIFY(isSafeLocalName(QString(259, u'n')));

        // Four mounts and the home directory go in, and four drives come out, as /proc is dropped.
        // Home takes index 1, and the media mounts follow in path order, not in the order given.
        const QList<localdrives::Drive> drives = localdrives::browsable(
            {QStringLiteral("/"), QStringLiteral("/proc"), QStringLiteral("/run/media/bob/USB"),
             QStringLiteral("/media/cd")},
            QStringLiteral("/home/bob"));
        QCOMPARE(drives.size(), 4);
        QCOMPARE(drives[2].root, QStringLiteral("/media/cd"));
        QCOMPARE(drives[3].root, QStringLiteral("/run/media/bob/USB"));
        // "/home/bob/x" lies under both "/" and "/home/bob", and the deeper drive wins.
        // "/home/bobby" only shares leading letters with the home drive, so whole path parts must
        // match and it falls back to index 0.
        QCOMPARE(localdrives::driveOf(drives, QStringLiteral("/home/bob/x")), 1);
        QCOMPARE(localdrives::driveOf(drives, QStringLiteral("/home/bobby")), 0);
    }
};

// The Q_OBJECT class is defined in a source file, so the moc output has to be included after it.
QTEST_MAIN(FtpStatesTest)
#include "tst_FtpStates.moc"
