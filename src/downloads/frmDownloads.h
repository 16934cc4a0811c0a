#pragma once

#include "app/Window.h"
#include "downloads/DownloadRules.h"
#include "platform/Downloads.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// The downloads window ("Загрузки"): a row per download with its name, address, progress,
// bytes, rate and time left, and its buttons. It answers the web engine's download offers
// (where the file goes), keeps the list in the application folder and stays alive when
// closed (closing hides it), so downloads run on without it. The private windows' downloads
// have their rows too, but never reach the list, and go when the last private window does.
class frmDownloads final : public Window {
    Q_OBJECT
public:
    frmDownloads();
    ~frmDownloads() override;

    void load() override;
    void saveBeforeEnd() override;

    // Decides where an offered download goes, asking the user where the page or the setting
    // wants it; leaves offer->path empty to refuse.
    void answerOffer(DownloadOffer* offer);

    // The folder downloads go to, made when missing (XDG_DOWNLOAD_DIR, else ~/Downloads).
    static QString downloadFolder();

    int rowCount() const { return int(rows_.size()); }
    const downloads::DownloadRecord& record(int row) const;
    QWidget* rowWidget(int row) const;
    // How often a row's texts have been refreshed.
    int updatesOf(int row) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Row;
    Row& addRow(const downloads::DownloadRecord& record);
    void attach(Row& row, DownloadItem* item);
    void onStarted(DownloadItem* item, bool kept);
    void dropPrivate();
    void saveListFor(const Row& row);
    void onItemState(Row& row);
    void refresh(Row& row);
    void refreshDirty();
    void pauseOrResume(Row& row);
    void retry(Row& row);
    void restart(Row& row);
    void failRow(Row& row, DownloadFailure failure);
    void clearFinished();
    void addFailedRow(const QUrl& url, const QString& path, const QString& why);
    QSet<QString> takenPaths() const;
    void saveList();

    std::vector<std::unique_ptr<Row>> rows_;
    downloads::FloodGuard flood_;
    QVBoxLayout* rowsLayout_ = nullptr;
    QCheckBox* askWhere_ = nullptr;
    QLabel* listError_ = nullptr;
    QTimer refreshTimer_;
    QElapsedTimer clock_;
    // When the list was last written, on clock_.
    qint64 savedAt_ = 0;
    bool shownForDownload_ = false;
};

} // namespace velmora
