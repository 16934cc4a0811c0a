#include "nettools/ftp/FrmFTP.h"

#include "app/Config.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "nettools/ftp/DirListBox.h"
#include "nettools/ftp/DriveListBox.h"
#include "nettools/ftp/FileListBox.h"
#include "nettools/ftp/FtpTree.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>

namespace velmora {

namespace {

using twips::control;

constexpr int PictureRole = Qt::UserRole;
// How often a running transfer reports its progress to the window.
constexpr qint64 ProgressIntervalMs = 100;

void rule(QWidget* parent, const QString& name, int top) {
    auto* line = control<QFrame>(parent, name, 120, top, 9660, 30);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
}

QString amount(qint64 bytes) {
    return QLocale().formattedDataSize(bytes);
}

} // namespace

FrmFTP::FrmFTP()
    : lblProxy(control<QLabel>(this, QStringLiteral("lblProxy"), 4920, 165, 2400, 255,
                               QStringLiteral("TIS совместимый Прокси :")))
    , txtProxy(control<QLineEdit>(this, QStringLiteral("txtProxy"), 7350, 120, 2430, 315))
    , cmdInternetOpen(control<QPushButton>(this, QStringLiteral("cmdInternetOpen"), 120, 120, 2295,
                                           375, QStringLiteral("Новое соединение")))
    , cmdClosehOpen(control<QPushButton>(this, QStringLiteral("cmdClosehOpen"), 2520, 120, 2295,
                                         375, QStringLiteral("Закрыть соединение")))
    , lblServer(control<QLabel>(this, QStringLiteral("lblServer"), 120, 765, 1200, 255,
                                QStringLiteral("FTP Сервер")))
    , txtServer(control<QLineEdit>(this, QStringLiteral("txtServer"), 1320, 720, 1800, 315))
    , lblUser(control<QLabel>(this, QStringLiteral("lblUser"), 3240, 765, 1740, 255,
                              QStringLiteral("Имя пользователя:")))
    , txtUser(control<QLineEdit>(this, QStringLiteral("txtUser"), 4980, 720, 1500, 315))
    , lblPassword(control<QLabel>(this, QStringLiteral("lblPassword"), 6600, 765, 840, 255,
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
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setStyleSheet(
        QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    TreeView1->viewport()->installEventFilter(this);
    TreeView1->installEventFilter(this);

    TransferProgress->setRange(0, 1000);
    TransferProgress->setValue(0);
    TransferProgress->setTextVisible(false);
    TransferProgress->setEnabled(false);
    cmdStop->setEnabled(false);

    connect(cmdInternetOpen, &QPushButton::clicked, this, &FrmFTP::cmdInternetOpen_Click);
    connect(cmdClosehOpen, &QPushButton::clicked, this, &FrmFTP::cmdClosehOpen_Click);
    connect(cmdConnect, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdConnect_Click); });
    connect(cmdDisconnect, &QPushButton::clicked, this, &FrmFTP::cmdDisconnect_Click);
    connect(cmdGet, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdGet_Click); });
    connect(cmdPut, &QPushButton::clicked, this, [this] { run(&FrmFTP::cmdPut_Click); });
    connect(optBin, &QRadioButton::clicked, this, &FrmFTP::optBin_Click);
    connect(optAscii, &QRadioButton::clicked, this, &FrmFTP::optAscii_Click);
    connect(cmdStop, &QPushButton::clicked, this, [this] {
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
    if (InternetHandle)
        InternetHandle->abort();
    worker_.shutdown();
    closeHandles();
}

void FrmFTP::load() {
    IsConnected = false;
    InternetHandle.reset();
    ConnectionHandle.reset();
    chkPassive->setChecked(true);
    optBin->setChecked(true);
    TransferType = FtpTransferType::Binary;
    loadPictures();
    SetControlsEnabled(false);
}

void FrmFTP::unload() {
    // A call still running is cut short, and the connection is dropped without waiting for
    // the server, so the window closes at once.
    if (InternetHandle)
        InternetHandle->abort();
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
    }
}

void FrmFTP::SetControlsEnabled(bool enabled) {
    controlsEnabled_ = enabled;
    applyEnabled();
}

void FrmFTP::applyEnabled() {
    // While a command waits for the network no other command can start.
    const bool idle = !worker_.busy();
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
}

void FrmFTP::message(const QString& text) {
    services().dialogs->message(this, text, config::ApplicationTitle, DialogButtons::Ok,
                                DialogIcon::None);
}

void FrmFTP::run(ftp::Task (FrmFTP::*command)()) {
    if (worker_.busy())
        return;
    worker_.start((this->*command)());
}

void FrmFTP::cmdInternetOpen_Click() {
    if (worker_.busy())
        return;
    quint32 error = ftperror::InternalError;
    const std::shared_ptr<FtpService> ftp = services().ftp;
    InternetHandle = ftp ? ftp->open(txtProxy->text(), &error) : nullptr;
    if (!InternetHandle)
        ErrorOut(error, QStringLiteral("InternetOpen"));
    SetControlsEnabled(true);
}

void FrmFTP::cmdClosehOpen_Click() {
    if (worker_.busy())
        return;
    closeSession();
}

ftp::Task FrmFTP::cmdConnect_Click() {
    if (IsConnected || !InternetHandle)
        co_return;
    if (txtServer->text().isEmpty()) {
        message(QStringLiteral("Please enter a server name!"));
        co_return;
    }
    const FtpLogin login{txtServer->text(), txtUser->text(), txtPassword->text(),
                         chkPassive->isChecked()};
    FtpInternet* internet = InternetHandle.get();
    struct Connected {
        std::unique_ptr<FtpConnection> connection;
        quint32 error = 0;
    };
    const std::function<Connected()> connect = [internet, login] {
        std::unique_ptr<FtpConnection> connection = internet->connect(login);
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
    AddListingNodes(server);
    ftp::Task listing = ListRemoteDirectory(QString());
    co_await listing;
    if (!ListingNames.isEmpty())
        AddListingNodes(server);
}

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

void FrmFTP::ClearConnectionFields() {
    txtServer->clear();
    txtUser->clear();
    txtPassword->clear();
    txtProxy->clear();
    ClearListing();
}

ftp::FtpWorker::Call<FrmFTP::CallResult>
FrmFTP::onConnection(std::function<bool(FtpConnection&)> call) {
    FtpConnection* connection = ConnectionHandle.get();
    FtpInternet* internet = InternetHandle.get();
    return worker_.run(std::function<CallResult()>([connection, internet, call] {
        if (connection == nullptr || internet == nullptr)
            return CallResult{false, ftperror::InvalidHandle};
        const bool ok = call(*connection);
        return CallResult{ok, ok ? 0 : internet->lastError()};
    }));
}

ftp::Task FrmFTP::ChangeRemoteDirectory(QString path) {
    if (path.isEmpty()) {
        message(QStringLiteral("Please enter the directory to CD"));
        co_return;
    }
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
    const QTreeWidgetItem* selected = selectedNode();
    if (selected == nullptr) {
        message(QStringLiteral("Please select the item to GET!"));
        co_return;
    }
    const ftptree::Split split = ftptree::splitAtLastSlash(selected->text(0));
    // The name comes from the server and becomes a local file name.
    if (!ftptree::isSafeLocalName(split.name)) {
        message(QStringLiteral("The name \"%1\" cannot be used for a local file!")
                    .arg(QString(split.name).replace(QChar(u'\0'), u' ')));
        co_return;
    }
    ftp::Task changing = ChangeRemoteDirectory(split.head);
    co_await changing;
    const QString localPath = QDir(File1->path()).filePath(split.name);
    const FtpTransferType type = TransferType;
    const FtpProgress progress = transferProgress();
    const QString name = split.name;
    beginTransfer(name);
    const std::function<bool(FtpConnection&)> get = [name, localPath, type,
                                                     progress](FtpConnection& c) {
        return c.get(name, localPath, type, progress);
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
    const QTreeWidgetItem* selected = selectedNode();
    if (selected == nullptr || pictureOf(selected) == ftptree::Leaf) {
        message(QStringLiteral("Please select a remote directory to PUT to!"));
        co_return;
    }
    const QString name = File1->fileName();
    if (name.isEmpty()) {
        message(QStringLiteral("Please select a local file to put"));
        co_return;
    }
    const QString key = selected->text(0);
    const QString directory = ftptree::uploadDirectory(key, txtServer->text());
    const QString localPath = QDir(File1->path()).filePath(name);
    ftp::Task changing = ChangeRemoteDirectory(directory);
    co_await changing;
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
    QTreeWidgetItem* target = node(key);
    if (target == nullptr)
        co_return;
    removeChildren(target);
    if (pictureOf(target) == ftptree::Closed)
        setPicture(target, ftptree::Open);
    ftp::Task listing = ListRemoteDirectory(key);
    co_await listing;
    AddListingNodes(key);
}

void FrmFTP::ErrorOut(quint32 error, const QString& call) {
    if (error == ftperror::ExtendedError) {
        quint32 number = 0;
        QString response = InternetHandle ? InternetHandle->lastResponse(&number) : QString();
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
    }
    auto entries = std::make_shared<QList<FtpEntry>>();
    const std::function<bool(FtpConnection&)> list = [entries](FtpConnection& c) {
        return c.list(*entries);
    };
    auto listing = onConnection(list);
    const CallResult listed = co_await listing;
    if (!listed.ok && entries->isEmpty()) {
        if (listed.error == ftperror::NoMoreFiles)
            message(QStringLiteral("This directory is empty!"));
        else
            ErrorOut(listed.error, QStringLiteral("FtpFindFirstFile"));
        co_return;
    }
    ListingNames.reserve(entries->size());
    ListingAttributes.reserve(entries->size());
    for (const FtpEntry& entry : *entries) {
        ListingAttributes.append(entry.attributes);
        ListingNames.append(entry.name);
    }
    if (!listed.ok && listed.error != ftperror::NoMoreFiles)
        ErrorOut(listed.error, QStringLiteral("InternetFindNextFile"));
}

void FrmFTP::AddListingNodes(const QString& path) {
    if (path == txtServer->text() && ListingNames.isEmpty()) {
        if (!nodes_.contains(path)) {
            auto* root = new QTreeWidgetItem(QStringList{path});
            setPicture(root, ftptree::Root);
            TreeView1->addTopLevelItem(root);
            nodes_.insert(path, root);
        }
        return;
    }
    if (ListingAttributes.isEmpty())
        return;
    QTreeWidgetItem* parent = node(path);
    if (parent == nullptr)
        return;
    QList<QTreeWidgetItem*> children;
    children.reserve(ListingNames.size());
    for (qsizetype i = 0; i < ListingNames.size(); ++i) {
        const QString key = ftptree::childPath(path, ListingNames[i]);
        // A server that lists a name twice gets one node for it.
        if (nodes_.contains(key))
            continue;
        auto* child = new QTreeWidgetItem(QStringList{key});
        setPicture(child, ftptree::pictureOf(ListingAttributes.value(i)));
        nodes_.insert(key, child);
        children.append(child);
    }
    if (children.isEmpty())
        return;
    parent->addChildren(children);
    parent->setExpanded(true);
    TreeView1->scrollToItem(children.last());
}

void FrmFTP::ClearListing() {
    ListingNames.clear();
    ListingAttributes.clear();
}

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
        setPicture(selected, ftptree::Open);
        const QString key = selected->text(0);
        ftp::Task listing = ListRemoteDirectory(key);
        co_await listing;
        AddListingNodes(key);
    } else if (picture == ftptree::Open) {
        setPicture(selected, ftptree::Closed);
        removeChildren(selected);
    }
}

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
    if (QTreeWidgetItem* root = node(txtServer->text());
        root != nullptr && root->parent() == nullptr) {
        forgetKeys(root);
        delete root;
    }
}

QTreeWidgetItem* FrmFTP::node(const QString& key) const {
    return nodes_.value(key, nullptr);
}

QTreeWidgetItem* FrmFTP::selectedNode() const {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString FrmFTP::pictureOf(const QTreeWidgetItem* item) const {
    return item->data(0, PictureRole).toString();
}

void FrmFTP::setPicture(QTreeWidgetItem* item, const QString& key) {
    item->setData(0, PictureRole, key);
    item->setIcon(0, QIcon(ImageList1.value(key)));
}

void FrmFTP::removeChildren(QTreeWidgetItem* item) {
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    for (QTreeWidgetItem* child : children)
        forgetKeys(child);
    qDeleteAll(children);
}

void FrmFTP::forgetKeys(QTreeWidgetItem* item) {
    nodes_.remove(item->text(0));
    for (int i = 0; i < item->childCount(); ++i)
        forgetKeys(item->child(i));
}

FtpProgress FrmFTP::transferProgress() {
    // Called on the worker thread: passes at most ten reports a second to the window.
    auto clock = std::make_shared<QElapsedTimer>();
    QPointer<FrmFTP> window(this);
    return [window, clock](qint64 done, qint64 total) {
        if (clock->isValid() && clock->elapsed() < ProgressIntervalMs && done != total)
            return;
        clock->start();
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
    transferClock_.start();
    TransferProgress->setEnabled(true);
    TransferProgress->setValue(0);
    TransferText->setText(what);
    cmdStop->setEnabled(true);
}

void FrmFTP::showProgress(qint64 done, qint64 total) {
    if (!cmdStop->isEnabled())
        return;
    if (total > 0) {
        TransferProgress->setRange(0, 1000);
        TransferProgress->setValue(
            static_cast<int>(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    } else {
        TransferProgress->setRange(0, 0);
    }
    const double seconds = qMax<qint64>(1, transferClock_.elapsed()) / 1000.0;
    const qint64 rate = static_cast<qint64>(static_cast<double>(done) / seconds);
    QString text = amount(done);
    if (total > 0)
        text += QStringLiteral(" из ") + amount(total);
    TransferText->setText(text + QStringLiteral(", ") + amount(rate) + QStringLiteral("/с"));
}

void FrmFTP::endTransfer() {
    cmdStop->setEnabled(false);
    TransferProgress->setRange(0, 1000);
    TransferProgress->setValue(0);
    TransferProgress->setEnabled(false);
    TransferText->clear();
}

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
        return true;
    }
    return Window::eventFilter(watched, event);
}

} // namespace velmora
