#include "nettools/ftp/FrmFTP.h"

#include "app/Config.h"
#include "app/FittingCaption.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "nettools/ftp/DirListBox.h"
#include "nettools/ftp/DriveListBox.h"
#include "nettools/ftp/FileListBox.h"
#include "nettools/ftp/FtpTree.h"
#include "nettools/ftp/FtpTreeModel.h"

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
#include <QTreeView>
#include <algorithm>

namespace velmora {

namespace {

using twips::control;

// The tree takes a long listing in slices of this long, so that the window keeps answering.
constexpr qint64 SliceMs = 10;
// And of at most so many entries, so that a fast machine takes them in slices too.
constexpr qsizetype SliceEntries = 32768;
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
    , TreeView1(control<QTreeView>(this, QStringLiteral("TreeView1"), 120, 1830, 3900, 3660))
    , model_(new FtpTreeModel(&icons_, this))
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
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    auto* transferTypes = new QButtonGroup(this);
    transferTypes->addButton(optBin);
    transferTypes->addButton(optAscii);

    TreeView1->setModel(model_);
    TreeView1->setHeaderHidden(true);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setRootIsDecorated(false);
    // A node's text is its whole path: the end of it tells the nodes apart.
    TreeView1->setTextElideMode(Qt::ElideLeft);
    // Pictures and lines, no expand buttons: a folder opens and closes by double-click (or
    // Enter) only.
    TreeView1->setItemsExpandable(false);
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setStyleSheet(
        QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    TreeView1->viewport()->installEventFilter(this);
    TreeView1->installEventFilter(this);

    TransferProgress->setRange(0, 1000);
    TransferProgress->setValue(0);
    TransferProgress->setTextVisible(false);
    TransferProgress->setEnabled(false);

    connect(cmdInternetOpen, &QPushButton::clicked, this, &FrmFTP::cmdInternetOpen_Click);
    connect(cmdClosehOpen, &QPushButton::clicked, this, &FrmFTP::cmdClosehOpen_Click);
    connect(cmdConnect, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdConnect_Click); });
    connect(cmdDisconnect, &QPushButton::clicked, this, &FrmFTP::cmdDisconnect_Click);
    connect(cmdGet, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdGet_Click); });
    connect(cmdPut, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdPut_Click); });
    connect(optBin, &QRadioButton::clicked, this, &FrmFTP::optBin_Click);
    connect(optAscii, &QRadioButton::clicked, this, &FrmFTP::optAscii_Click);
    connect(cmdStop, &QPushButton::clicked, this, [this] {
        if (!worker_.busy())
            return;
        stopped_ = true;
        if (InternetHandle)
            InternetHandle->stop();
    });
    connect(Drive1, &DriveListBox::Change, this, &FrmFTP::Drive1_Change);
    connect(Dir1, &DirListBox::Change, this, &FrmFTP::Dir1_Change);
    connect(&worker_, &ftp::FtpWorker::busyChanged, this, [this](bool busy) {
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

void FrmFTP::run(ftp::Task (FrmFTP::*command)()) {
    if (worker_.busy())
        return;
    // A Stop pressed when no call was running (while the tree filled, say) ended that command;
    // it must not end the first call of this one.
    stopped_ = false;
    if (InternetHandle)
        InternetHandle->forgetStop();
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

ftp::Task FrmFTP::cmdGet_Click() {
    if (!IsConnected) {
        message(QStringLiteral("Not in session"));
        co_return;
    }
    const QModelIndex selected = selectedNode();
    if (!selected.isValid()) {
        message(QStringLiteral("Please select the item to GET!"));
        co_return;
    }
    const ftptree::Split split = ftptree::splitAtLastSlash(model_->path(selected));
    // The name comes from the server and becomes a local file name.
    if (!ftptree::isSafeLocalName(split.name)) {
        message(QStringLiteral("The name \"%1\" cannot be used for a local file!")
                    .arg(QString(split.name).replace(QChar(u'\0'), u' ')));
        co_return;
    }
    FtpDownload download;
    download.expectedSize = model_->size(selected);
    ftp::Task changing = ChangeRemoteDirectory(split.head);
    co_await changing;
    if (stopped_)
        co_return;
    const QString localPath = QDir(File1->path()).filePath(split.name);
    const FtpTransferType type = TransferType;
    // What an earlier download of the file left may be gone on from (binary only: in ASCII
    // the bytes on the wire are not those of the file).
    const qint64 partial = QFileInfo(partialFilePath(localPath)).size();
    if (type == FtpTransferType::Binary && partial > 0 &&
        services().dialogs->message(this,
                                    QStringLiteral("Продолжить загрузку с %1 байт?").arg(partial),
                                    config::ApplicationTitle, DialogButtons::YesNo,
                                    DialogIcon::Question) == DialogAnswer::Yes)
        download.resumeFrom = partial;
    const FtpProgress progress = transferProgress();
    const QString name = split.name;
    beginTransfer(name);
    const std::function<bool(FtpConnection&)> get = [name, localPath, type, progress,
                                                     download](FtpConnection& c) {
        return c.get(name, localPath, type, progress, download);
    };
    auto getting = onConnection(get);
    const CallResult got = co_await getting;
    endTransfer();
    // The file list follows its folder by itself; the new file is selected.
    if (got.ok)
        File1->selectFile(name);
    else
        ErrorOut(got.error, QStringLiteral("FtpGetFile"));
}

ftp::Task FrmFTP::cmdPut_Click() {
    if (!IsConnected)
        co_return;
    const QModelIndex selected = selectedNode();
    if (!selected.isValid() || pictureOf(selected) == ftptree::Leaf) {
        message(QStringLiteral("Please select a remote directory to PUT to!"));
        co_return;
    }
    const QString name = File1->fileName();
    if (name.isEmpty()) {
        message(QStringLiteral("Please select a local file to put"));
        co_return;
    }
    const QString key = model_->path(selected);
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
    ftp::Task refreshing = refreshNode(key);
    co_await refreshing;
}

ftp::Task FrmFTP::refreshNode(QString key) {
    const QModelIndex target = node(key);
    if (!target.isValid())
        co_return;
    removeChildren(target);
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

ftp::Task FrmFTP::ListRemoteDirectory(QString path) {
    ClearListing();
    if (!path.isEmpty()) {
        ftp::Task changing = ChangeRemoteDirectory(path);
        co_await changing;
        if (stopped_)
            co_return;
    }
    // The entries are put into the listing's compact lists on the worker thread, where the
    // session's own list of them is made and dropped.
    struct Listed {
        FtpNames names;
        QList<quint32> attributes;
        QList<qint64> sizes;
        bool cut = false;
    };
    auto listing = std::make_shared<Listed>();
    const std::function<bool(FtpConnection&)> list = [listing](FtpConnection& c) {
        FtpListing entries;
        const bool ok = c.list(entries);
        qsizetype characters = 0;
        for (const FtpEntry& entry : std::as_const(entries.entries))
            characters += entry.name.size();
        listing->names.reserve(entries.entries.size(), characters);
        listing->attributes.reserve(entries.entries.size());
        listing->sizes.reserve(entries.entries.size());
        for (const FtpEntry& entry : std::as_const(entries.entries)) {
            listing->names.append(entry.name);
            listing->attributes.append(entry.attributes);
            listing->sizes.append(entry.size);
        }
        listing->cut = entries.cut;
        return ok;
    };
    auto listed = onConnection(list);
    const CallResult result = co_await listed;
    if (!result.ok && listing->names.isEmpty()) {
        if (result.error == ftperror::NoMoreFiles)
            message(QStringLiteral("This directory is empty!"));
        else
            ErrorOut(result.error, QStringLiteral("FtpFindFirstFile"));
        co_return;
    }
    ListingNames = std::move(listing->names);
    ListingAttributes = std::move(listing->attributes);
    ListingSizes = std::move(listing->sizes);
    const bool cut = listing->cut;
    listing.reset();
    if (!result.ok && result.error != ftperror::NoMoreFiles)
        ErrorOut(result.error, QStringLiteral("InternetFindNextFile"));
    else if (cut)
        message(QStringLiteral("The listing is too long: only its first %1 entries are shown!")
                    .arg(ListingNames.size()));
}

ftp::Task FrmFTP::AddListingNodes(QString path) {
    if (path == txtServer->text() && ListingNames.isEmpty()) {
        if (!node(path).isValid())
            model_->addRoot(path);
        co_return;
    }
    if (ListingAttributes.isEmpty())
        co_return;
    QPersistentModelIndex parent = node(path);
    if (!parent.isValid())
        co_return;
    // The listing is taken in slices, the window's events running between them; a Stop ends
    // it with the nodes added so far. The folder opens once it holds them all, so that the
    // view lays its rows out once.
    FtpNames names = ListingNames;
    QList<quint32> attributes = ListingAttributes;
    QList<qint64> sizes = ListingSizes;
    const quint8 closed = FtpTreeModel::pictureIndex(ftptree::Closed);
    const quint8 leaf = FtpTreeModel::pictureIndex(ftptree::Leaf);
    // A server that lists a name twice gets one node for it, and a name already below the
    // node gets none.
    FtpNames before;
    for (int row = 0; row < model_->rowCount(parent); ++row)
        before.append(model_->name(model_->index(row, 0, parent)));
    QSet<QStringView> added;
    added.reserve(names.size() + before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        added.insert(before.at(i));
    model_->reserve(parent, names.size(), names.characters());
    bool any = false;
    QElapsedTimer slice;
    for (qsizetype i = 0; i < names.size();) {
        // Everything was closed meanwhile: a node of that key may have come back.
        if (!parent.isValid() && !(parent = node(path)).isValid())
            break;
        FtpTreeModel::Batch batch;
        slice.start();
        for (; i < names.size() && batch.size() < SliceEntries &&
               (batch.size() % 256 != 0 || slice.elapsed() < SliceMs);
             ++i) {
            const QStringView name = names.at(i);
            const qsizetype known = added.size();
            added.insert(name);
            if (added.size() == known)
                continue;
            if (ftptree::isFolder(attributes.value(i)))
                batch.add(name, closed, -1);
            else
                batch.add(name, leaf, sizes.value(i, -1));
        }
        model_->append(parent, batch);
        any = any || batch.size() > 0;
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
    if (any && (parent.isValid() || (parent = node(path)).isValid())) {
        model_->squeeze(parent);
        // The view lays out every row of an open folder at once: the last row is scrolled to
        // in a turn of its own.
        TreeView1->expand(parent);
        if (names.size() > ListingCopyLimit) {
            auto pause = worker_.pause();
            co_await pause;
        }
        if (parent.isValid())
            TreeView1->scrollTo(model_->index(model_->rowCount(parent) - 1, 0, parent));
    }
    // The nodes hold the names now; a listing of a million entries is not kept twice. Its
    // buffers go on the worker thread, in a turn of their own.
    if (names.size() > ListingCopyLimit) {
        auto pause = worker_.pause();
        co_await pause;
        ClearListing();
        worker_.post([names = std::move(names), attributes = std::move(attributes),
                      sizes = std::move(sizes)] {});
    }
}

// Index i stands for the same entry in all three lists, so they are emptied together.
void FrmFTP::ClearListing() {
    ListingNames.clear();
    ListingAttributes.clear();
    ListingSizes.clear();
}

ftp::Task FrmFTP::TreeView1_DblClick() {
    if (!IsConnected) {
        message(QStringLiteral("No in session!"));
        co_return;
    }
    const QModelIndex selected = selectedNode();
    if (!selected.isValid()) {
        message(QStringLiteral("no Selection to enumerate"));
        co_return;
    }
    const QString picture = pictureOf(selected);
    if (picture == ftptree::Closed) {
        setPicture(selected, ftptree::Open);
        const QString key = model_->path(selected);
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
    if (const QModelIndex root = node(txtServer->text());
        root.isValid() && !root.parent().isValid())
        model_->removeRoot(root);
}

QModelIndex FrmFTP::node(const QString& key) const {
    return model_->find(key);
}

QModelIndex FrmFTP::selectedNode() const {
    return TreeView1->selectionModel()->selectedIndexes().value(0);
}

QString FrmFTP::pictureOf(const QModelIndex& item) const {
    return model_->picture(item);
}

void FrmFTP::setPicture(const QModelIndex& item, const QString& key) {
    model_->setPicture(item, key);
}

void FrmFTP::removeChildren(const QModelIndex& item) {
    model_->removeChildren(item);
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
