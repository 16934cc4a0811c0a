/*
 * Runs an FTP client window: a remote tree on one side, local folders on the other, transfers
 * between them. Commands that wait for the network are coroutines started through run(); they hand
 * each blocking call to one worker and go on in the window with its result. The session
 * (InternetHandle) is opened first, then the connection (ConnectionHandle), then folders are
 * listed and files moved. A listing goes from the worker into three parallel lists and from there
 * into tree nodes, while nodes_ finds a folder's node again by its path after a wait.
 */
#include "nettools/ftp/FrmFTP.h"

#include "app/Config.h"
#include "app/FittingCaption.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "nettools/ftp/DirListBox.h"
#include "nettools/ftp/DriveListBox.h"
#include "nettools/ftp/FileListBox.h"
#include "nettools/ftp/FtpNode.h"
#include "nettools/ftp/FtpTree.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTreeWidget>
#include <algorithm>

namespace velmora {

namespace {

using twips::control;

// The tree takes a long listing in slices of this long, so that the window keeps answering.
constexpr qint64 SliceMs = 15;
// A listing longer than this is dropped once its nodes are made.
constexpr qsizetype ListingCopyLimit = 10000;
// How often a running transfer reports its progress to the window.
constexpr qint64 ProgressIntervalMs = 100;

// A label with room for its caption in this system's fonts; a caption still wider than its
// place gets a smaller font rather than being cut off.
QLabel* label(QWidget* parent, const QString& name, int left, int top, int width, int height,
              const QString& caption) {
    auto* label = control<QLabel>(parent, name, left, top, width, height, caption);
    fitToWidth(label);
    return label;
}

void rule(QWidget* parent, const QString& name, int top) {
    // The rule spans the window with an equal margin: 120 + 9660 + 120 makes the window's width of
    // 9900.
    auto* line = control<QFrame>(parent, name, 120, top, 9660, 30);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
}

QString amount(qint64 bytes) {
    // The locale chooses unit and decimals: 1536 bytes read "1.50 KiB" in English.
    return QLocale().formattedDataSize(bytes);
}

} // namespace

// Builds and wires the controls and fills the local lists. The session state and the enabled state
// of the command controls are set by load(), not here.
FrmFTP::FrmFTP()
    : lblProxy(label(this, QStringLiteral("lblProxy"), 4920, 165, 2760, 255,
                     QStringLiteral("TIS совместимый Прокси :")))
    , txtProxy(control<QLineEdit>(this, QStringLiteral("txtProxy"), 7710, 120, 2070, 315))
    , cmdInternetOpen(control<QPushButton>(this, QStringLiteral("cmdInternetOpen"), 120, 120, 2295,
                                           375, QStringLiteral("Новое соединение")))
    , cmdClosehOpen(control<QPushButton>(this, QStringLiteral("cmdClosehOpen"), 2520, 120, 2295,
                                         375, QStringLiteral("Закрыть соединение")))
    , lblServer(label(this, QStringLiteral("lblServer"), 120, 765, 1200, 255,
                      QStringLiteral("FTP Сервер")))
    , txtServer(control<QLineEdit>(this, QStringLiteral("txtServer"), 1320, 720, 1680, 315))
    , lblUser(label(this, QStringLiteral("lblUser"), 3090, 765, 2130, 255,
                    QStringLiteral("Имя пользователя:")))
    , txtUser(control<QLineEdit>(this, QStringLiteral("txtUser"), 5220, 720, 1320, 315))
    , lblPassword(label(this, QStringLiteral("lblPassword"), 6600, 765, 840, 255,
                        QStringLiteral("Пароль:")))
    , txtPassword(control<QLineEdit>(this, QStringLiteral("txtPassword"), 7440, 720, 2340, 315))
    , chkPassive(control<QCheckBox>(this, QStringLiteral("chkPassive"), 3600, 1245, 3000, 285,
                                    QStringLiteral("Пассивный FTP синтакс")))
    , cmdConnect(control<QPushButton>(this, QStringLiteral("cmdConnect"), 120, 1200, 2295, 375,
                                      QStringLiteral("Соединиться")))
    , cmdDisconnect(control<QPushButton>(this, QStringLiteral("cmdDisconnect"), 7485, 1200, 2295,
                                         375, QStringLiteral("Отсоединиться")))
    , optBin(control<QRadioButton>(this, QStringLiteral("optBin"), 4140, 2280, 1680, 285,
                                   QStringLiteral("Двоичный")))
    , optAscii(control<QRadioButton>(this, QStringLiteral("optAscii"), 4140, 2640, 1680, 285,
                                     QStringLiteral("ASCII")))
    , cmdGet(control<QPushButton>(this, QStringLiteral("cmdGet"), 4140, 3120, 1680, 375,
                                  QStringLiteral(">---Получать-->")))
    , cmdPut(control<QPushButton>(this, QStringLiteral("cmdPut"), 4140, 3600, 1680, 375,
                                  QStringLiteral("<--отправлять--<")))
    , TreeView1(control<QTreeWidget>(this, QStringLiteral("TreeView1"), 120, 1830, 3900, 3660))
    , Drive1(control<DriveListBox>(this, QStringLiteral("Drive1"), 5940, 1830, 3840, 315))
    , Dir1(control<DirListBox>(this, QStringLiteral("Dir1"), 5940, 2220, 1875, 3270))
    , File1(control<FileListBox>(this, QStringLiteral("File1"), 7905, 2220, 1875, 3270))
    , TransferProgress(
          control<QProgressBar>(this, QStringLiteral("TransferProgress"), 120, 5610, 3900, 300))
    , TransferText(control<QLabel>(this, QStringLiteral("TransferText"), 4140, 5610, 3900, 300))
    , cmdStop(control<QPushButton>(this, QStringLiteral("cmdStop"), 8280, 5580, 1500, 375,
                                   QStringLiteral("Остановить")))
    , worker_(this) {
    setWindowTitle(QStringLiteral("FTP клиент"));
    // The designed window, wider for the captions in this system's fonts, with one row more
    // for the progress of a transfer.
    twips::resize(this, 9900, 6060);
    rule(this, QStringLiteral("Line1"), 600);
    rule(this, QStringLiteral("Line2"), 1695);

    txtPassword->setEchoMode(QLineEdit::Password);
    // The property takes a character code; 42 is the asterisk.
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    auto* transferTypes = new QButtonGroup(this);
    transferTypes->addButton(optBin);
    transferTypes->addButton(optAscii);

    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setRootIsDecorated(false);
    // A node's text is its whole path: the end of it tells the nodes apart.
    TreeView1->setTextElideMode(Qt::ElideLeft);
    // Pictures and lines, no expand buttons: a folder opens and closes by double-click (or
    // Enter) only.
    TreeView1->setItemsExpandable(false);
    // Qt must not expand a folder by itself: a closed one has no nodes until TreeView1_DblClick()
    // has listed it from the server.
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setStyleSheet(
        QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    // Mouse events arrive at the viewport and key presses at the tree itself, so eventFilter() has
    // to watch both.
    TreeView1->viewport()->installEventFilter(this);
    TreeView1->installEventFilter(this);

    // The bar counts in thousandths, so file sizes beyond the range of int do not matter to it.
    TransferProgress->setRange(0, 1000);
    TransferProgress->setValue(0);
    TransferProgress->setTextVisible(false);
    TransferProgress->setEnabled(false);

    connect(cmdInternetOpen, &QPushButton::clicked, this, &FrmFTP::cmdInternetOpen_Click);
    connect(cmdClosehOpen, &QPushButton::clicked, this, &FrmFTP::cmdClosehOpen_Click);
    // Connecting, getting and putting wait for the network and start through run(). Opening,
    // closing and disconnecting finish within the click and check for a busy worker themselves.
    connect(cmdConnect, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdConnect_Click); });
    connect(cmdDisconnect, &QPushButton::clicked, this, &FrmFTP::cmdDisconnect_Click);
    connect(cmdGet, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdGet_Click); });
    connect(cmdPut, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdPut_Click); });
    connect(optBin, &QRadioButton::clicked, this, &FrmFTP::optBin_Click);
    connect(optAscii, &QRadioButton::clicked, this, &FrmFTP::optAscii_Click);
    connect(cmdStop, &QPushButton::clicked, this, [this] {
        if (!worker_.busy())
            return;
        // The flag is for the coroutines, which test it between their steps; stop() is for the
        // call now running on the worker.
        stopped_ = true;
        if (InternetHandle)
            InternetHandle->stop();
    });
    connect(Drive1, &DriveListBox::Change, this, &FrmFTP::Drive1_Change);
    connect(Dir1, &DirListBox::Change, this, &FrmFTP::Dir1_Change);
    connect(&worker_, &ftp::FtpWorker::busyChanged, this, [this](bool busy) {
        // The controls are worked out again before commandFinished is raised, so its listeners
        // find them in their idle state.
        applyEnabled();
        if (!busy)
            Q_EMIT commandFinished();
    });

    // The local lists start on the process's current folder.
    Dir1->setPath(Drive1->drive(), QDir::currentPath());
    File1->setPath(Dir1->path());
}

FrmFTP::~FrmFTP() {
    // The order counts: abort() first, so that a call waiting for the server does not hold up the
    // shutdown, and the handles last, because jobs use plain pointers to them.
    if (InternetHandle)
        InternetHandle->abort();
    worker_.shutdown();
    closeHandles();
}

// Puts the window into its starting state: no session, passive mode, binary transfers. Of the
// controls that applyEnabled() governs, only the new session button and the proxy field can then
// be used.
void FrmFTP::load() {
    IsConnected = false;
    InternetHandle.reset();
    ConnectionHandle.reset();
    chkPassive->setChecked(true);
    optBin->setChecked(true);
    // Checking a button from code does not raise clicked, so the type is set here to match optBin.
    TransferType = FtpTransferType::Binary;
    loadPictures();
    SetControlsEnabled(false);
}

void FrmFTP::unload() {
    // A call still running is cut short, and the connection is dropped without waiting for
    // the server, so the window closes at once.
    if (InternetHandle)
        InternetHandle->abort();
    // This has to come before cmdClosehOpen_Click(), which does nothing while the worker is busy.
    worker_.shutdown();
    cmdClosehOpen_Click();
}

bool FrmFTP::busy() const {
    return worker_.busy();
}

void FrmFTP::loadPictures() {
    // Our own pictures from the application folder, else from the program's own files (beside
    // a build, in share/velmora once installed), else the built-in copies of them.
    for (const QString& key : ftptree::PictureKeys) {
        const QString name = QStringLiteral("FTP/") + key + QStringLiteral(".bmp");
        QPixmap picture(services().appFile(name));
        if (picture.isNull())
            picture.load(QDir(installedDataFolder()).filePath(name));
        if (picture.isNull())
            picture.load(QStringLiteral(":/ftp/") + key + QStringLiteral(".bmp"));
        ImageList1.insert(key, picture);
        // An icon is added even when no picture was found, so an icon's position in the list stays
        // that of its key in PictureKeys.
        icons_.append(QIcon(picture));
    }
}

void FrmFTP::SetControlsEnabled(bool enabled) {
    // Kept so that applyEnabled() can work out the controls again when only the worker's state has
    // changed.
    controlsEnabled_ = enabled;
    applyEnabled();
}

void FrmFTP::applyEnabled() {
    // While a command waits for the network no other command can start.
    const bool idle = !worker_.busy();
    // Three facts decide here: this flag, IsConnected and an idle worker. With the flag set, no
    // connection and an idle worker, cmdConnect is on while cmdGet, cmdPut and cmdDisconnect are
    // off; as soon as connecting starts, cmdStop alone is on.
    const bool enabled = controlsEnabled_;
    txtServer->setEnabled(enabled && idle);
    txtUser->setEnabled(enabled && idle);
    txtPassword->setEnabled(enabled && idle);
    cmdConnect->setEnabled(enabled && !IsConnected && idle);
    cmdDisconnect->setEnabled(enabled && IsConnected && idle);
    chkPassive->setEnabled(enabled && idle);
    cmdClosehOpen->setEnabled(enabled && idle);
    cmdInternetOpen->setEnabled(!enabled && idle);
    txtProxy->setEnabled(!enabled && idle);
    optBin->setEnabled(enabled && idle);
    optAscii->setEnabled(enabled && idle);
    cmdGet->setEnabled(enabled && IsConnected && idle);
    cmdPut->setEnabled(enabled && IsConnected && idle);
    // Every command that waits for the network can be stopped.
    cmdStop->setEnabled(!idle);
}

void FrmFTP::message(const QString& text) {
    services().dialogs->message(this, text, config::ApplicationTitle, DialogButtons::Ok,
                                DialogIcon::None);
}

// Starts a command's coroutine unless another one is still at work. The call is dropped in that
// case, not queued.
void FrmFTP::run(ftp::Task (FrmFTP::*command)()) {
    if (worker_.busy())
        return;
    // Cleared before the command is called, otherwise a Stop meant for the previous command would
    // end this one at its first check.
    stopped_ = false;
    worker_.start((this->*command)());
}

void FrmFTP::cmdInternetOpen_Click() {
    if (worker_.busy())
        return;
    // Set beforehand, so that a missing FTP service, which cannot fill it in, is still reported
    // with a code.
    quint32 error = ftperror::InternalError;
    const std::shared_ptr<FtpService> ftp = services().ftp;
    InternetHandle = ftp ? ftp->open(txtProxy->text(), &error) : nullptr;
    if (!InternetHandle)
        ErrorOut(error, QStringLiteral("InternetOpen"));
    SetControlsEnabled(true);
}

void FrmFTP::cmdClosehOpen_Click() {
    // A running job uses the session through a plain pointer, so the session must not be closed
    // under it.
    if (worker_.busy())
        return;
    closeSession();
}

// Connects and then fills the tree in three steps: the root node, the listing of the server's
// starting folder, and the nodes for its entries.
ftp::Task FrmFTP::cmdConnect_Click() {
    if (IsConnected || !InternetHandle)
        co_return;
    if (txtServer->text().isEmpty()) {
        message(QStringLiteral("Please enter a server name!"));
        co_return;
    }
    // The fields are read here in the window; the job gets a copy and touches no widget.
    const FtpLogin login{txtServer->text(), txtUser->text(), txtPassword->text(),
                         chkPassive->isChecked()};
    // A plain pointer will do: closing is refused while the worker is busy, and unload() and the
    // destructor shut the worker down before they let the session go.
    FtpInternet* internet = InternetHandle.get();
    struct Connected {
        std::unique_ptr<FtpConnection> connection;
        quint32 error = 0;
    };
    const std::function<Connected()> connect = [internet, login] {
        std::unique_ptr<FtpConnection> connection = internet->connect(login);
        // Read in the same job, straight after the failed call, before another call can replace
        // the error.
        const quint32 error = connection ? 0 : internet->lastError();
        return Connected{std::move(connection), error};
    };
    auto connecting = worker_.run(connect);
    Connected connected = co_await connecting;
    ConnectionHandle = std::move(connected.connection);
    if (!ConnectionHandle) {
        IsConnected = false;
        ErrorOut(connected.error, QStringLiteral("InternetConnect"));
        co_return;
    }
    IsConnected = true;
    SetControlsEnabled(true);
    const QString server = txtServer->text();
    // The listing is still empty at this point, so this call makes just the root node, whose key
    // is the server's name as typed.
    ftp::Task root = AddListingNodes(server);
    co_await root;
    // An empty path lists the folder the server put us in, without changing the directory first.
    ftp::Task listing = ListRemoteDirectory(QString());
    co_await listing;
    // The names are empty after an empty folder, after a listing that failed outright and after
    // the user closed the session from the error question; there is nothing to add then.
    if (!ListingNames.isEmpty()) {
        ftp::Task adding = AddListingNodes(server);
        co_await adding;
    }
}

// Ends the connection but keeps the session, so that cmdConnect can be used again. The server
// field keeps its text, which removeRootNode() needs to find the root.
void FrmFTP::cmdDisconnect_Click() {
    if (worker_.busy())
        return;
    dropConnection();
    ClearListing();
    removeRootNode();
    IsConnected = false;
    SetControlsEnabled(true);
}

void FrmFTP::optBin_Click() {
    TransferType = FtpTransferType::Binary;
}

void FrmFTP::optAscii_Click() {
    TransferType = FtpTransferType::Ascii;
}

// The text of txtServer is the root node's key, so a root still in the tree has to be removed
// before this is called.
void FrmFTP::ClearConnectionFields() {
    txtServer->clear();
    txtUser->clear();
    txtPassword->clear();
    txtProxy->clear();
    ClearListing();
}

// Wraps one call on the connection into a worker job that returns success or the session's error
// code. The pointers are taken here, in the window, so the job never reads the handles themselves;
// if one is missing, the job answers InvalidHandle without making the call.
ftp::FtpWorker::Call<FrmFTP::CallResult>
FrmFTP::onConnection(std::function<bool(FtpConnection&)> call) {
    FtpConnection* connection = ConnectionHandle.get();
    FtpInternet* internet = InternetHandle.get();
    return worker_.run(std::function<CallResult()>([connection, internet, call] {
        if (connection == nullptr || internet == nullptr)
            return CallResult{false, ftperror::InvalidHandle};
        const bool ok = call(*connection);
        // The error belongs to the session, not to the connection, and is asked for right after
        // the call, while it still describes this failure.
        return CallResult{ok, ok ? 0 : internet->lastError()};
    }));
}

// The path is taken by value, because a coroutine can go on after the caller's string is gone.
ftp::Task FrmFTP::ChangeRemoteDirectory(QString path) {
    if (path.isEmpty()) {
        message(QStringLiteral("Please enter the directory to CD"));
        co_return;
    }
    // Keys in the tree start from the server's name, so that name is needed to turn one into a
    // directory on the server.
    const QString directory = ftptree::remoteDirectory(path, txtServer->text());
    const std::function<bool(FtpConnection&)> change = [directory](FtpConnection& c) {
        return c.setCurrentDirectory(directory);
    };
    auto changing = onConnection(change);
    const CallResult changed = co_await changing;
    if (!changed.ok)
        ErrorOut(changed.error, QStringLiteral("rcd"));
}

// Downloads the selected node into the folder shown in File1. All that can be refused locally (no
// connection, no selection, an unusable name) is refused before the server is asked for anything.
ftp::Task FrmFTP::cmdGet_Click() {
    if (!IsConnected) {
        message(QStringLiteral("Not in session"));
        co_return;
    }
    const QTreeWidgetItem* selected = selectedNode();
    if (selected == nullptr) {
        message(QStringLiteral("Please select the item to GET!"));
        co_return;
    }
    // A node's text is its whole path: "host/pub/a.txt" gives the name "a.txt", and the head is
    // the folder to change to.
    const ftptree::Split split = ftptree::splitAtLastSlash(selected->text(0));
    // The name comes from the server and becomes a local file name.
    if (!ftptree::isSafeLocalName(split.name)) {
        // A null character in the name becomes a space, so that the message shows the whole name.
        message(QStringLiteral("The name \"%1\" cannot be used for a local file!")
                    .arg(QString(split.name).replace(QChar(u'\0'), u' ')));
        co_return;
    }
    FtpDownload download;
    // The size comes from the listing; a node without one carries -1.
    download.expectedSize = static_cast<const FtpNode*>(selected)->size();
    // All that is needed from the selected node has been copied by now. An error in this step may
    // end in closeSession(), which deletes the tree's nodes, so `selected` must not be used below.
    ftp::Task changing = ChangeRemoteDirectory(split.head);
    co_await changing;
    if (stopped_)
        co_return;
    const QString localPath = QDir(File1->path()).filePath(split.name);
    const FtpTransferType type = TransferType;
    // What an earlier download of the file left may be gone on from (binary only: in ASCII
    // the bytes on the wire are not those of the file).
    const qint64 partial = QFileInfo(partialFilePath(localPath)).size();
    // A file that does not exist has size 0, so the question appears only when bytes of an earlier
    // download are there. Only a Yes sets resumeFrom.
    if (type == FtpTransferType::Binary && partial > 0 &&
        services().dialogs->message(this,
                                    QStringLiteral("Продолжить загрузку с %1 байт?").arg(partial),
                                    config::ApplicationTitle, DialogButtons::YesNo,
                                    DialogIcon::Question) == DialogAnswer::Yes)
        download.resumeFrom = partial;
    const FtpProgress progress = transferProgress();
    const QString name = split.name;
    beginTransfer(name);
    // The job runs on the worker thread, so it captures copies of all it needs, the transfer type
    // included.
    const std::function<bool(FtpConnection&)> get = [name, localPath, type, progress,
                                                     download](FtpConnection& c) {
        return c.get(name, localPath, type, progress, download);
    };
    auto getting = onConnection(get);
    const CallResult got = co_await getting;
    // Done before the result is looked at, so that the bar is already reset while an error box is
    // open.
    endTransfer();
    // The file list follows its folder by itself; the new file is selected.
    if (got.ok)
        File1->selectFile(name);
    else
        ErrorOut(got.error, QStringLiteral("FtpGetFile"));
}

// Uploads the file selected in File1 into the selected remote folder, then lists that folder
// again.
ftp::Task FrmFTP::cmdPut_Click() {
    if (!IsConnected)
        co_return;
    const QTreeWidgetItem* selected = selectedNode();
    // A leaf is a file and cannot take an upload; the root and both folder pictures can.
    if (selected == nullptr || pictureOf(selected) == ftptree::Leaf) {
        message(QStringLiteral("Please select a remote directory to PUT to!"));
        co_return;
    }
    const QString name = File1->fileName();
    if (name.isEmpty()) {
        message(QStringLiteral("Please select a local file to put"));
        co_return;
    }
    // The key is kept across the waits instead of the node, which may be deleted meanwhile;
    // refreshNode() looks it up afresh.
    const QString key = selected->text(0);
    const QString directory = ftptree::uploadDirectory(key, txtServer->text());
    const QString localPath = QDir(File1->path()).filePath(name);
    ftp::Task changing = ChangeRemoteDirectory(directory);
    co_await changing;
    if (stopped_)
        co_return;
    const FtpTransferType type = TransferType;
    const FtpProgress progress = transferProgress();
    beginTransfer(name);
    const std::function<bool(FtpConnection&)> store = [name, localPath, type,
                                                       progress](FtpConnection& c) {
        return c.put(localPath, name, type, progress);
    };
    auto putting = onConnection(store);
    const CallResult put = co_await putting;
    endTransfer();
    if (!put.ok) {
        ErrorOut(put.error, QStringLiteral("FtpPutFile"));
        co_return;
    }
    // The new file's node comes from the server's own listing, with the name and size the server
    // reports. After a failed upload the tree stays as it was.
    ftp::Task refreshing = refreshNode(key);
    co_await refreshing;
}

// Empties a folder's node and fills it from a new listing. If the node has gone in the meantime,
// nothing is listed.
ftp::Task FrmFTP::refreshNode(QString key) {
    QTreeWidgetItem* target = node(key);
    if (target == nullptr)
        co_return;
    removeChildren(target);
    // A closed folder is about to show its entries, so it gets the open picture; the root keeps
    // its own.
    if (pictureOf(target) == ftptree::Closed)
        setPicture(target, ftptree::Open);
    ftp::Task listing = ListRemoteDirectory(key);
    co_await listing;
    ftp::Task adding = AddListingNodes(key);
    co_await adding;
}

// Reports a failed call and asks whether to close the session. After a Yes the handles, the tree
// and the connection fields are gone when this returns, so callers must not rely on them
// afterwards.
void FrmFTP::ErrorOut(quint32 error, const QString& call) {
    // For this code the server's own reply tells more than the number, so the reply is shown
    // first, in a box of its own.
    if (error == ftperror::ExtendedError) {
        quint32 number = 0;
        QString response = InternetHandle ? InternetHandle->lastResponse(&number) : QString();
        // The reply ends at its first null character: "550 Denied", a null and more text shows as
        // "550 Denied".
        const qsizetype end = response.indexOf(QChar(u'\0'));
        if (end >= 0)
            response.truncate(end);
        message(call + QStringLiteral(" Extd Err: ") + QString::number(number) + u' ' + response);
    }
    const DialogAnswer answer = services().dialogs->message(
        this,
        call + QStringLiteral(" Err: ") + QString::number(error) +
            QStringLiteral("\r\nClose Connection and Session?"),
        config::ApplicationTitle, DialogButtons::YesNo, DialogIcon::None);
    if (answer == DialogAnswer::Yes)
        closeSession();
}

// The root node has to go before ClearConnectionFields(): its key is the text of txtServer, and
// with that cleared the node could no longer be found.
void FrmFTP::closeSession() {
    closeHandles();
    if (IsConnected)
        removeRootNode();
    IsConnected = false;
    ClearConnectionFields();
    SetControlsEnabled(false);
}

void FrmFTP::closeHandles() {
    dropConnection();
    InternetHandle.reset();
}

// The posted job has an empty body; it owns the connection, which ends when the job is destroyed.
// The move leaves ConnectionHandle empty, so a second call does nothing.
void FrmFTP::dropConnection() {
    // The connection says goodbye to the server on the worker thread (no job of it runs when
    // this is called). Once the worker has shut down it goes at once, and after an abort it
    // does not wait for the server's answer.
    if (ConnectionHandle)
        worker_.post([connection = std::shared_ptr<FtpConnection>(std::move(ConnectionHandle))] {});
}

// Replaces the stored listing with the entries of `path`, or of the server's current folder when
// it is empty. The old entries are cleared first, so after a stop or a failure AddListingNodes()
// cannot add those of another folder.
ftp::Task FrmFTP::ListRemoteDirectory(QString path) {
    ClearListing();
    if (!path.isEmpty()) {
        ftp::Task changing = ChangeRemoteDirectory(path);
        co_await changing;
        if (stopped_)
            co_return;
    }
    // Shared with the job, which fills it on the worker thread; the window reads it only once the
    // job is done.
    auto listing = std::make_shared<FtpListing>();
    const std::function<bool(FtpConnection&)> list = [listing](FtpConnection& c) {
        return c.list(*listing);
    };
    auto listed = onConnection(list);
    const CallResult result = co_await listed;
    const QList<FtpEntry>& entries = std::as_const(listing->entries);
    // With no entries at all, NoMoreFiles means an empty folder, and any other code a listing that
    // never began. A failure after some entries is handled further down, where those entries have
    // already been stored; the call named in the error box tells the two cases apart.
    if (!result.ok && entries.isEmpty()) {
        if (result.error == ftperror::NoMoreFiles)
            message(QStringLiteral("This directory is empty!"));
        else
            ErrorOut(result.error, QStringLiteral("FtpFindFirstFile"));
        co_return;
    }
    ListingNames.reserve(entries.size());
    ListingAttributes.reserve(entries.size());
    ListingSizes.reserve(entries.size());
    for (FtpEntry& entry : listing->entries) {
        ListingAttributes.append(entry.attributes);
        ListingNames.append(std::move(entry.name));
        ListingSizes.append(entry.size);
    }
    // Read before the reset below, after which `listing` points to nothing.
    const bool cut = listing->cut;
    listing.reset();
    if (!result.ok && result.error != ftperror::NoMoreFiles)
        ErrorOut(result.error, QStringLiteral("InternetFindNextFile"));
    else if (cut)
        message(QStringLiteral("The listing is too long: only its first %1 entries are shown!")
                    .arg(ListingNames.size()));
}

// Adds the stored listing below the node of `path`. For the server's name with an empty listing it
// makes the root node instead, which is how the tree begins.
ftp::Task FrmFTP::AddListingNodes(QString path) {
    if (path == txtServer->text() && ListingNames.isEmpty()) {
        // Refreshing an empty root comes through here too and must not add a second one.
        if (!nodes_.contains(path)) {
            auto* root = new FtpNode(path, ftptree::Root, -1, &icons_);
            TreeView1->addTopLevelItem(root);
            nodes_.insert(path, root);
        }
        co_return;
    }
    if (ListingAttributes.isEmpty())
        co_return;
    // The listing is taken in slices, the window's events running between them; a Stop ends
    // it with the nodes added so far. The folder opens once it holds them all, so that the
    // view lays its rows out once.
    const QStringList names = ListingNames;
    // Local copies, as the stored lists may be cleared during a pause. They share their data with
    // the originals until one side changes, so they cost little.
    const QList<quint32> attributes = ListingAttributes;
    const QList<qint64> sizes = ListingSizes;
    // The set holds views, not strings, so the text has to outlive it, as the local `names` does.
    QSet<QStringView> added;
    added.reserve(names.size());
    QTreeWidgetItem* parent = node(path);
    // Names already below the node count as present, so adding a listing to a filled folder makes
    // no doubles.
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
        added.insert(static_cast<const FtpNode*>(parent->child(i))->name());
    QTreeWidgetItem* last = nullptr;
    QElapsedTimer slice;
    for (qsizetype i = 0; i < names.size();) {
        // Looked up again for every slice: the node may have been deleted during the pause, and
        // the rest of the listing then has no place to go.
        parent = node(path);
        if (parent == nullptr)
            break;
        QList<QTreeWidgetItem*> children;
        slice.start();
        // The clock is read only when the slice holds 0, 256, 512 and so on nodes. A slice thus
        // ends at a multiple of 256 once 15 ms have passed, say at 768, or when the names run out.
        for (; i < names.size() && (children.size() % 256 != 0 || slice.elapsed() < SliceMs); ++i) {
            // A server that lists a name twice gets one node for it.
            if (added.contains(names[i]))
                continue;
            added.insert(names[i]);
            const QString picture = ftptree::pictureOf(attributes.value(i));
            // Only a file gets its listed size; a folder gets -1.
            auto* child = new FtpNode(names[i], picture,
                                      picture == ftptree::Leaf ? sizes.value(i, -1) : -1, &icons_);
            // Files stay out of nodes_, since only the root and folders are looked up by path.
            if (picture != ftptree::Leaf)
                nodes_.insert(ftptree::childPath(path, names[i]), child);
            children.append(child);
        }
        // The nodes go in together, one insertion per slice instead of one per node. A slice of
        // repeated names only has none to add.
        if (!children.isEmpty()) {
            parent->addChildren(children);
            last = children.last();
        }
        if (i < names.size()) {
            auto pause = worker_.pause();
            co_await pause;
            if (stopped_)
                break;
        }
    }
    // The rest in steps of their own too: each may take a while for a large folder.
    added = {};
    if (names.size() > ListingCopyLimit) {
        auto pause = worker_.pause();
        co_await pause;
    }
    // Looked up once more because of the pause above. `last` is null when no new node was made,
    // and the view then stays where it is.
    if (last != nullptr && (parent = node(path)) != nullptr) {
        parent->setExpanded(true);
        TreeView1->scrollToItem(last);
    }
    // The nodes hold the names now; a listing of a million entries is not kept twice.
    if (names.size() > ListingCopyLimit) {
        auto pause = worker_.pause();
        co_await pause;
        // The limit itself still counts as short: 10000 names are kept, 10001 are dropped.
        ClearListing();
    }
}

// Index i stands for the same entry in all three lists, so they are emptied together.
void FrmFTP::ClearListing() {
    ListingNames.clear();
    ListingAttributes.clear();
    ListingSizes.clear();
}

// Opens a closed folder by listing it from the server and closes an open one by deleting its
// nodes, so each opening asks the server anew. Files and the root have neither picture and are
// left as they are.
ftp::Task FrmFTP::TreeView1_DblClick() {
    if (!IsConnected) {
        message(QStringLiteral("No in session!"));
        co_return;
    }
    QTreeWidgetItem* selected = selectedNode();
    if (selected == nullptr) {
        message(QStringLiteral("no Selection to enumerate"));
        co_return;
    }
    const QString picture = pictureOf(selected);
    if (picture == ftptree::Closed) {
        // Done before the wait, while `selected` is still known to be valid; from then on the key
        // stands for the node.
        setPicture(selected, ftptree::Open);
        const QString key = selected->text(0);
        ftp::Task listing = ListRemoteDirectory(key);
        co_await listing;
        ftp::Task adding = AddListingNodes(key);
        co_await adding;
    } else if (picture == ftptree::Open) {
        setPicture(selected, ftptree::Closed);
        removeChildren(selected);
    }
}

// File1 is not touched here: Dir1 raises its own Change when its path differs, and that carries
// File1 along. Choosing the drive with setDriveOf() raises no Change, so this method is not
// entered again.
void FrmFTP::Drive1_Change() {
    if (Dir1->setPath(Drive1->drive()))
        return;
    // A drive that cannot be opened (no medium): the home folder, without a message.
    Drive1->setDriveOf(QDir::homePath());
    Dir1->setPath(Drive1->drive(), QDir::homePath());
}

void FrmFTP::Dir1_Change() {
    File1->setPath(Dir1->path());
}

void FrmFTP::removeRootNode() {
    // The root is the only top-level node; a key that leads to a node with a parent is left alone.
    if (QTreeWidgetItem* root = node(txtServer->text());
        root != nullptr && root->parent() == nullptr) {
        // The keys go first, while the nodes still exist: deleting the root deletes everything
        // below it, and nodes_ would be left with pointers to freed nodes.
        forgetKeys(root);
        delete root;
    }
}

// Gives null for an unknown key and for the path of a file, since files are not kept in nodes_.
QTreeWidgetItem* FrmFTP::node(const QString& key) const {
    return nodes_.value(key, nullptr);
}

QTreeWidgetItem* FrmFTP::selectedNode() const {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString FrmFTP::pictureOf(const QTreeWidgetItem* item) const {
    // The cast holds because AddListingNodes() puts nothing but FtpNode items into the tree.
    return static_cast<const FtpNode*>(item)->picture();
}

void FrmFTP::setPicture(QTreeWidgetItem* item, const QString& key) {
    static_cast<FtpNode*>(item)->setPicture(key);
}

void FrmFTP::removeChildren(QTreeWidgetItem* item) {
    // The children leave the tree in one step and belong to this method from here on, so it has to
    // delete them.
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    for (QTreeWidgetItem* child : children)
        forgetKeys(child);
    qDeleteAll(children);
}

void FrmFTP::forgetKeys(QTreeWidgetItem* item) {
    // Only folders and the root are found by their key.
    if (pictureOf(item) == ftptree::Leaf)
        return;
    nodes_.remove(static_cast<const FtpNode*>(item)->path());
    // Goes down the subtree one level per call; a file ends the descent at once.
    for (int i = 0; i < item->childCount(); ++i)
        forgetKeys(item->child(i));
}

FtpProgress FrmFTP::transferProgress() {
    // Called on the worker thread: passes at most ten reports a second to the window.
    auto clock = std::make_shared<QElapsedTimer>();
    QPointer<FrmFTP> window(this);
    return [window, clock](qint64 done, qint64 total) {
        // With reports at 0, 40 and 120 ms, the one at 40 is dropped. The last one, where done
        // equals total, passes at any time, so that the end of the transfer is shown.
        if (clock->isValid() && clock->elapsed() < ProgressIntervalMs && done != total)
            return;
        clock->start();
        // The report is queued for the window's thread, because widgets may not be touched from
        // the worker. The window is tested again on arrival, as it may have been destroyed while
        // the report waited.
        QMetaObject::invokeMethod(
            window.data(),
            [window, done, total] {
                if (window)
                    window->showProgress(done, total);
            },
            Qt::QueuedConnection);
    };
}

void FrmFTP::beginTransfer(const QString& what) {
    // showProgress() works out the rate from this moment on.
    transferClock_.start();
    TransferProgress->setEnabled(true);
    TransferProgress->setValue(0);
    TransferText->setText(what);
    transferring_ = true;
}

void FrmFTP::showProgress(qint64 done, qint64 total) {
    // Reports are queued, so one can arrive after endTransfer(); without this check it would fill
    // the bar again.
    if (!transferring_)
        return;
    if (total > 0) {
        TransferProgress->setRange(0, 1000);
        // 512 of 2048 bytes give 512 * 1000 / 2048 = 250, a quarter of the bar. The clamp covers a
        // transfer that brings more bytes than the total announced.
        TransferProgress->setValue(
            static_cast<int>(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    } else {
        // With both ends at 0, Qt shows a moving bar without a value, which suits a total that is
        // not known.
        TransferProgress->setRange(0, 0);
    }
    // At least 1 ms is counted, so an immediate report does not divide by zero. The rate is the
    // average since the start: 3000 bytes after 1500 ms give 2000 a second.
    const double seconds = qMax<qint64>(1, transferClock_.elapsed()) / 1000.0;
    const qint64 rate = static_cast<qint64>(static_cast<double>(done) / seconds);
    QString text = amount(done);
    if (total > 0)
        text += QStringLiteral(" из ") + amount(total);
    TransferText->setText(text + QStringLiteral(", ") + amount(rate) + QStringLiteral("/с"));
}

void FrmFTP::endTransfer() {
    transferring_ = false;
    // A transfer of unknown size left the range at 0 to 0, and the bar would go on moving without
    // this.
    TransferProgress->setRange(0, 1000);
    TransferProgress->setValue(0);
    TransferProgress->setEnabled(false);
    TransferText->clear();
}

// Turns a double-click in the tree, or Return or Enter pressed on it, into the folder command; all
// other events go on to the base class.
bool FrmFTP::eventFilter(QObject* watched, QEvent* event) {
    const bool doubleClick =
        watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonDblClick;
    bool enter = false;
    if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    if (doubleClick || enter) {
        run(&FrmFTP::TreeView1_DblClick);
        // The event counts as handled even when run() turns the command down because another is at
        // work, so the tree never acts on it by itself.
        return true;
    }
    return Window::eventFilter(watched, event);
}

} // namespace velmora
