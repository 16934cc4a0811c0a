#pragma once

#include "app/Window.h"
#include "nettools/ftp/FtpNames.h"
#include "nettools/ftp/FtpWorker.h"
#include "platform/FtpSession.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QPixmap>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace velmora {

class DirListBox;
class DriveListBox;
class FileListBox;
class FtpTreeModel;

// The FTP client: opens an Internet handle (directly or through a proxy), connects to one
// server, shows its directories as a tree, downloads the selected remote file into the folder
// of the local file list and uploads the selected local file into the selected remote folder.
// The network calls run on a worker thread: the window stays responsive, takes one command at
// a time, and shows a transfer's progress with a button to stop it.
class FrmFTP final : public Window {
    Q_OBJECT
public:
    FrmFTP();
    ~FrmFTP() override;

    void load() override;

    // True while a command waits for the network.
    bool busy() const;

    void SetControlsEnabled(bool enabled);

Q_SIGNALS:
    // A command that waited for the network has ended.
    void commandFinished();

protected:
    void unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CallResult {
        bool ok = false;
        quint32 error = 0;
    };

    void cmdInternetOpen_Click();
    void cmdClosehOpen_Click();
    ftp::Task cmdConnect_Click();
    void cmdDisconnect_Click();
    ftp::Task cmdGet_Click();
    ftp::Task cmdPut_Click();
    void optBin_Click();
    void optAscii_Click();
    ftp::Task TreeView1_DblClick();
    void Drive1_Change();
    void Dir1_Change();

    void ClearConnectionFields();
    ftp::Task ChangeRemoteDirectory(QString path);
    void ErrorOut(quint32 error, const QString& call);
    ftp::Task ListRemoteDirectory(QString path);
    ftp::Task AddListingNodes(QString path);
    void ClearListing();
    ftp::Task refreshNode(QString key);

    // Starts a command that may wait for the network, unless one runs already.
    void run(ftp::Task (FrmFTP::*command)());
    // One call of the connection, on the worker thread; a closed connection fails with
    // InvalidHandle.
    ftp::FtpWorker::Call<CallResult> onConnection(std::function<bool(FtpConnection&)> call);
    // The progress report of a transfer, called on the worker thread.
    FtpProgress transferProgress();
    void showProgress(qint64 done, qint64 total);
    void beginTransfer(const QString& what);
    void endTransfer();

    void closeHandles();
    // Hands the connection to the worker thread to be closed there.
    void dropConnection();
    // Closes the handles and empties the window, ready for a new Internet handle.
    void closeSession();
    void removeRootNode();
    // The root or folder keyed by its tree path; invalid when none.
    QModelIndex node(const QString& key) const;
    QModelIndex selectedNode() const;
    QString pictureOf(const QModelIndex& item) const;
    void setPicture(const QModelIndex& item, const QString& key);
    void removeChildren(const QModelIndex& item);
    void loadPictures();
    void applyEnabled();
    void message(const QString& text);

    // The window's state.
    bool IsConnected = false;
    std::unique_ptr<FtpInternet> InternetHandle;
    std::unique_ptr<FtpConnection> ConnectionHandle;
    FtpTransferType TransferType = FtpTransferType::Binary;
    FtpNames ListingNames;
    QList<quint32> ListingAttributes;
    // The sizes the listing gave (-1: none), read by a download to know that it is whole.
    QList<qint64> ListingSizes;
    QHash<QString, QPixmap> ImageList1;
    // One icon for each picture, in the order of the picture keys, shared by every node.
    QList<QIcon> icons_;

    QLabel* lblProxy;
    QLineEdit* txtProxy;
    QPushButton* cmdInternetOpen;
    QPushButton* cmdClosehOpen;
    QLabel* lblServer;
    QLineEdit* txtServer;
    QLabel* lblUser;
    QLineEdit* txtUser;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QCheckBox* chkPassive;
    QPushButton* cmdConnect;
    QPushButton* cmdDisconnect;
    QRadioButton* optBin;
    QRadioButton* optAscii;
    QPushButton* cmdGet;
    QPushButton* cmdPut;
    QTreeView* TreeView1;
    FtpTreeModel* model_;
    DriveListBox* Drive1;
    DirListBox* Dir1;
    FileListBox* File1;
    QProgressBar* TransferProgress;
    QLabel* TransferText;
    QPushButton* cmdStop;

    bool controlsEnabled_ = false;
    // The user asked the running command to stop.
    bool stopped_ = false;
    bool transferring_ = false;
    QElapsedTimer transferClock_;
    ftp::FtpWorker worker_;
};

} // namespace velmora
