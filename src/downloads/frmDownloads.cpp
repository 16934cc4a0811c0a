/*
 * Shows the downloads as rows, decides where each offered file goes and keeps the list file up to
 * date. answerOffer gives an accepted offer a ".part" path; when the download starts, onStarted
 * makes a row and attach ties it to its item. From then on the item's state changes go through
 * onItemState, which renames or removes the part file, while progress only marks the row for
 * refreshDirty on a timer. A row's record holds the final path, and the part paths are derived
 * from it. Rows whose kept flag is off are left out when the list is written.
 */
#include "downloads/frmDownloads.h"

#include "app/Config.h"
#include "app/Services.h"
#include "app/TextFile.h"
#include "app/WindowRegistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cstdio>

namespace velmora {

using downloads::DownloadRecord;
using downloads::RecordState;

namespace {

// The texts of a row are refreshed at most this often.
constexpr int RefreshIntervalMs = 200;
// The bytes received so far go into the list file at most this often, so that a row
// interrupted by a kill or a crash still shows them.
constexpr qint64 ProgressSaveIntervalMs = 2000;

// Interrupted has no counterpart here: it comes only from reading the list file.
RecordState recordStateOf(DownloadItem::State state) {
    switch (state) {
    case DownloadItem::State::Running:
        return RecordState::Running;
    case DownloadItem::State::Paused:
        return RecordState::Paused;
    case DownloadItem::State::Completed:
        return RecordState::Completed;
    case DownloadItem::State::Cancelled:
        return RecordState::Cancelled;
    case DownloadItem::State::Failed:
        break;
    }
    return RecordState::Failed;
}

// Interrupted does not count as ended, so such a row keeps its name in takenPaths, stays when the
// list is cleared and can be started again.
bool ended(RecordState state) {
    return state == RecordState::Completed || state == RecordState::Cancelled ||
           state == RecordState::Failed;
}

QString partOf(const QString& path) {
    return path + downloads::PartSuffix;
}

// Covers both names the unfinished data may have. A file that is not there is no error, so the
// results are ignored.
void removePart(const QString& path) {
    for (const QString& part : downloads::partFilesOf(path))
        QFile::remove(part);
}

} // namespace

// Signal handlers and fetch callbacks hold plain pointers to a Row, so each one is allocated on
// its own and keeps its address while rows_ grows or shrinks. The item is not owned, and its
// QPointer turns null once the item is destroyed. The widgets belong to the Qt parent, and
// removing a row has to delete its widget explicitly.
struct frmDownloads::Row {
    DownloadRecord record;
    QPointer<DownloadItem> item;
    downloads::RateMeter rate;
    // Set by progress signals and cleared by refresh, so many signals between two timer ticks cost
    // one redraw.
    bool dirty = false;
    int updates = 0;
    // The bytes received that the list file has.
    qint64 savedReceived = 0;
    // In the list file; false for a private window's download.
    bool kept = true;

    QWidget* widget = nullptr;
    QLabel* name = nullptr;
    QLabel* address = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    QPushButton* pause = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* open = nullptr;
    QPushButton* folder = nullptr;
    QPushButton* retry = nullptr;
};

frmDownloads::frmDownloads() {
    setObjectName(QStringLiteral("frmDownloads"));
    setWindowTitle(QStringLiteral("Загрузки"));
    resize(640, 420);

    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(list);
    // The stretch stays the last entry of the layout and keeps the rows at the top; addRow inserts
    // in front of it.
    rowsLayout_->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    listError_ = new QLabel(this);
    listError_->setObjectName(QStringLiteral("listError"));
    listError_->setWordWrap(true);
    listError_->hide();
    layout->addWidget(listError_);

    auto* bottom = new QHBoxLayout;
    askWhere_ = new QCheckBox(QStringLiteral("Спрашивать, куда сохранять"), this);
    askWhere_->setObjectName(QStringLiteral("askWhere"));
    bottom->addWidget(askWhere_);
    bottom->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("Очистить список"), this);
    clear->setObjectName(QStringLiteral("clearList"));
    bottom->addWidget(clear);
    layout->addLayout(bottom);

    connect(clear, &QPushButton::clicked, this, &frmDownloads::clearFinished);
    connect(askWhere_, &QCheckBox::toggled, this, [](bool on) {
        services().settings->SaveSetting(config::DownloadsSection, config::AskWhereToSaveKey,
                                         on ? QStringLiteral("True") : QStringLiteral("False"));
    });
    refreshTimer_.setInterval(RefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &frmDownloads::refreshDirty);
    clock_.start();
}

frmDownloads::~frmDownloads() = default;

// Connects to whichever download services exist, then fills the window from the list file. Rows
// read from the file have no item, so they show their recorded state and can be changed only
// through a restart.
void frmDownloads::load() {
    {
        // Without the blocker, setting the box would fire toggled and write the setting straight
        // back.
        const QSignalBlocker quiet(askWhere_);
        askWhere_->setChecked(services().settings->GetBool(config::DownloadsSection,
                                                           config::AskWhereToSaveKey, false));
    }
    if (DownloadService* service = services().downloads.get()) {
        // The flag passed on becomes the row's kept: true for the ordinary service, false for the
        // private one.
        connect(service, &DownloadService::started, this,
                [this](DownloadItem* item) { onStarted(item, true); });
        connect(service, &DownloadService::pageNavigated, this,
                [this](quintptr page) { flood_.navigated(page); });
    }
    if (DownloadService* service = services().privateDownloads.get()) {
        connect(service, &DownloadService::started, this,
                [this](DownloadItem* item) { onStarted(item, false); });
        connect(service, &DownloadService::pageNavigated, this,
                [this](quintptr page) { flood_.navigated(page); });
        connect(service, &DownloadService::dropped, this, &frmDownloads::dropPrivate);
    }
    const QString path = services().appFile(config::DownloadListFileName);
    // No list file simply means an empty list, not an error.
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        listError_->setText(QStringLiteral("Не удалось прочитать список загрузок %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
        listError_->show();
        return;
    }
    for (const DownloadRecord& record : downloads::readDownloadList(file.readAll()))
        refresh(addRow(record));
}

void frmDownloads::saveBeforeEnd() {
    saveList();
}

void frmDownloads::closeEvent(QCloseEvent* event) {
    // The rows and their downloads live on; the window only goes out of sight.
    event->ignore();
    hide();
}

QString frmDownloads::downloadFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // writableLocation may answer with the home folder itself when no download folder is set up; a
    // Downloads folder inside it is used instead. A failure of mkpath is not reported here, and
    // answerOffer tests the folder before using it.
    if (folder.isEmpty() || folder == QDir::homePath())
        folder = QDir::home().filePath(QStringLiteral("Downloads"));
    QDir().mkpath(folder);
    return folder;
}

const DownloadRecord& frmDownloads::record(int row) const {
    // at() throws for a row out of range; a negative row turns into a huge index and throws too.
    return rows_.at(std::size_t(row))->record;
}

QWidget* frmDownloads::rowWidget(int row) const {
    return rows_.at(std::size_t(row))->widget;
}

int frmDownloads::updatesOf(int row) const {
    return rows_.at(std::size_t(row))->updates;
}

// Names of running, paused and interrupted rows are held back even while no file of that name
// exists, so two downloads do not aim at one target.
QSet<QString> frmDownloads::takenPaths() const {
    QSet<QString> taken;
    for (const auto& row : rows_)
        if (!ended(row->record.state))
            taken.insert(row->record.path);
    return taken;
}

// Only the last statement sets offer->path; each earlier return leaves it as it came. The order is
// the flood check, the choice of the folder, then a free name. A dialog closed without a choice
// ends the matter without a row, while an unusable folder or a lack of free names leaves a failed
// row with the reason.
void frmDownloads::answerOffer(DownloadOffer* offer) {
    using downloads::FloodGuard;
    QWidget* parent = offer->window ? offer->window : this;
    switch (flood_.onDownload(offer->page, offer->userGesture)) {
    case FloodGuard::Decision::Refuse:
        return;
    case FloodGuard::Decision::Ask: {
        // Pages such as local files have no host, so their address is shown instead, without any
        // sign-in data.
        const QString page = offer->pageUrl.host().isEmpty()
                                 ? offer->pageUrl.toDisplayString(QUrl::RemoveUserInfo)
                                 : offer->pageUrl.host();
        const bool allowed =
            services().dialogs->message(
                parent,
                QStringLiteral("Страница %1 хочет сохранить ещё один файл. Разрешить?").arg(page),
                config::MessageTitle, DialogButtons::YesNo,
                DialogIcon::Question) == DialogAnswer::Yes;
        // Recorded before the refusal returns, so that a "no" is remembered as well and later
        // downloads of the page are refused without another question.
        flood_.answered(offer->page, allowed);
        if (!allowed)
            return;
        break;
    }
    case FloodGuard::Decision::Allow:
        break;
    }

    const QString name = downloads::safeFileName(offer->suggestedName);
    const QString folder = downloadFolder();
    QString path;
    // chooseLocation comes with the offer and forces the dialog even when the box is not ticked.
    if (offer->chooseLocation || askWhere_->isChecked()) {
        path = services().dialogs->saveFileName(parent, QStringLiteral("Сохранить файл"),
                                                QDir(folder).filePath(name),
                                                QStringLiteral("Все файлы (*)"));
        if (path.isEmpty())
            return;
        // The name chosen is kept as it is unless a file of that name exists (that one is
        // never replaced) or it is too long to download under.
        const QFileInfo chosen(path);
        path = downloads::freeFilePath(chosen.absolutePath(), chosen.fileName(), takenPaths());
    } else if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable()) {
        // Tested only for the default folder, before a name is sought in it, so the user learns
        // the real reason.
        addFailedRow(offer->url, QDir(folder).filePath(name),
                     downloads::failureText(DownloadFailure::AccessDenied));
        return;
    } else {
        path = downloads::freeFilePath(folder, name, takenPaths());
    }
    if (path.isEmpty()) {
        addFailedRow(offer->url, QDir(folder).filePath(name),
                     QStringLiteral("Не удалось подобрать свободное имя файла"));
        return;
    }
    // The data goes to the part name, so the final name appears only when onItemState renames the
    // finished file. onStarted takes the suffix off again.
    offer->path = partOf(path);
}

// Makes a row for a download that never got an item. In the Failed state the row offers the retry
// button, which needs only the address and the path stored here.
void frmDownloads::addFailedRow(const QUrl& url, const QString& path, const QString& why) {
    DownloadRecord record;
    record.path = path;
    record.address = url.toString();
    record.state = RecordState::Failed;
    record.failure = why;
    refresh(addRow(record));
    registry().show<frmDownloads>();
    saveList();
}

void frmDownloads::onStarted(DownloadItem* item, bool kept) {
    DownloadRecord record;
    record.path = item->path();
    if (record.path.endsWith(downloads::PartSuffix))
        record.path.chop(downloads::PartSuffix.size());
    record.address = item->url().toString();
    Row& row = addRow(record);
    // Has to be set before attach, which already saves the list according to this flag.
    row.kept = kept;
    attach(row, item);
    // The first download of a session shows the window.
    if (!shownForDownload_) {
        shownForDownload_ = true;
        registry().show<frmDownloads>();
    }
}

// Builds the widgets and takes ownership of the row, but leaves the texts and button states blank;
// the caller has to call refresh or attach next.
frmDownloads::Row& frmDownloads::addRow(const DownloadRecord& record) {
    auto row = std::make_unique<Row>();
    row->record = record;
    // row is moved into rows_ at the end, so the handlers below keep this pointer, which stays
    // valid until the row is erased. Their buttons are deleted with the row's widget, which ends
    // these connections.
    Row* self = row.get();

    auto* widget = new QWidget(rowsLayout_->parentWidget());
    widget->setObjectName(QStringLiteral("download"));
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(4, 4, 4, 4);
    row->name = new QLabel(widget);
    row->name->setObjectName(QStringLiteral("name"));
    QFont bold = row->name->font();
    bold.setBold(true);
    row->name->setFont(bold);
    row->address = new QLabel(widget);
    row->address->setObjectName(QStringLiteral("address"));
    row->address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->progress = new QProgressBar(widget);
    row->progress->setObjectName(QStringLiteral("progress"));
    row->progress->setRange(0, 1000);
    row->status = new QLabel(widget);
    row->status->setObjectName(QStringLiteral("status"));
    row->status->setWordWrap(true);
    layout->addWidget(row->name);
    layout->addWidget(row->address);
    layout->addWidget(row->progress);
    layout->addWidget(row->status);

    auto* buttons = new QHBoxLayout;
    const auto button = [widget, buttons](const char* objectName, const QString& caption) {
        auto* b = new QPushButton(caption, widget);
        b->setObjectName(QString::fromLatin1(objectName));
        buttons->addWidget(b);
        return b;
    };
    row->pause = button("pause", QStringLiteral("Пауза"));
    row->cancel = button("cancel", QStringLiteral("Отмена"));
    row->open = button("open", QStringLiteral("Открыть"));
    row->folder = button("folder", QStringLiteral("Папка"));
    row->retry = button("retry", QStringLiteral("Повторить"));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(row->pause, &QPushButton::clicked, this, [this, self] { pauseOrResume(*self); });
    // Only asks the item to cancel. The row changes and the part files go when the item's state
    // change arrives in onItemState.
    connect(row->cancel, &QPushButton::clicked, this, [self] {
        if (self->item)
            self->item->cancel();
    });
    connect(row->retry, &QPushButton::clicked, this, [this, self] { retry(*self); });
    // The path is read at the click and not captured, because finishing or restarting a download
    // may change it.
    connect(row->open, &QPushButton::clicked, this,
            [self] { QDesktopServices::openUrl(QUrl::fromLocalFile(self->record.path)); });
    connect(row->folder, &QPushButton::clicked, this, [self] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(self->record.path).absolutePath()));
    });

    row->widget = widget;
    // count() - 1 is the place of the stretch, so a new row lands below the others and above the
    // stretch.
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, widget);
    rows_.push_back(std::move(row));
    return *self;
}

// Used for a new download and for a restarted one alike. The old failure text and the old rate
// samples are dropped, because the received bytes of a new item have nothing to do with those of
// the one before.
void frmDownloads::attach(Row& row, DownloadItem* item) {
    // The row follows one item at a time.
    if (row.item)
        disconnect(row.item, nullptr, this, nullptr);
    row.item = item;
    row.record.state = recordStateOf(item->state());
    row.record.failure.clear();
    row.rate.clear();
    Row* self = &row;
    // Progress may come far more often than the window needs to be drawn, so the handler only sets
    // a flag.
    connect(item, &DownloadItem::progressed, this, [self] { self->dirty = true; });
    connect(item, &DownloadItem::stateChanged, this, [this, self] { onItemState(*self); });
    if (!refreshTimer_.isActive())
        refreshTimer_.start();
    refresh(row);
    saveListFor(row);
    onItemState(row);
}

// Brings the record in line with the item and does the file work that goes with the end of a
// download. A signal without a change of state only redraws the row; a real change is also saved.
void frmDownloads::onItemState(Row& row) {
    DownloadItem* item = row.item;
    if (item == nullptr)
        return;
    const RecordState before = row.record.state;
    RecordState state = recordStateOf(item->state());
    // Read before the state is stored, because refresh no longer asks the item once the record has
    // ended.
    row.record.received = item->receivedBytes();
    row.record.total = item->totalBytes();
    if (state == before && !ended(state)) {
        refresh(row);
        return;
    }
    // An end is final for this item: a later signal must not rename the file a second time or
    // remove parts.
    if (ended(before))
        return;
    row.record.state = state;
    if (state == RecordState::Completed) {
        QString error;
        // The name may have been taken while the data flowed, so the path returned can differ from
        // the one wanted, for example "a (1).zip" for "a.zip". The record takes the path returned,
        // since the open and folder buttons use it.
        const QString finalPath =
            downloads::finishPartFile(partOf(row.record.path), row.record.path, &error);
        if (finalPath.isEmpty()) {
            // The engine's part is done but the final name could not be given. The data stays
            // under the part name, and the text tells the user that name.
            row.record.state = RecordState::Failed;
            row.record.failure =
                QStringLiteral("Файл загружен, но не переименован (он остался как %1): %2")
                    .arg(QFileInfo(partOf(row.record.path)).fileName(), error);
        } else {
            row.record.path = finalPath;
        }
    } else if (state == RecordState::Cancelled) {
        removePart(row.record.path);
        row.record.failure = downloads::failureText(DownloadFailure::Cancelled);
    } else if (state == RecordState::Failed) {
        // The reason comes from the item, so it is turned into text now; the row and the list file
        // keep only the words.
        row.record.failure = downloads::failureText(item->failure());
        removePart(row.record.path);
    }
    refresh(row);
    saveListFor(row);
}

// One button serves three states. Pausing and resuming only ask the item, and the record follows
// when the item reports its new state.
void frmDownloads::pauseOrResume(Row& row) {
    if (row.item && row.record.state == RecordState::Running) {
        row.item->pause();
    } else if (row.item && row.record.state == RecordState::Paused) {
        // Without this the pause would count as transfer time: 60 seconds of waiting between two
        // samples would push the displayed rate close to zero.
        row.rate.clear();
        row.item->resume();
    } else if (row.record.state == RecordState::Interrupted) {
        // The program ended while it ran: the engine cannot take up a file of an earlier
        // run, so the download starts over.
        restart(row);
    }
}

void frmDownloads::retry(Row& row) {
    if (row.record.state != RecordState::Failed && row.record.state != RecordState::Cancelled)
        return;
    restart(row);
}

// Fetches the address again from the first byte into the same row. If the service for this kind of
// row is not there, nothing is changed, so the user can try again later.
void frmDownloads::restart(Row& row) {
    DownloadService* service =
        (row.kept ? services().downloads : services().privateDownloads).get();
    if (service == nullptr)
        return;
    // Done first, while the record still holds the old path; once a new name is chosen below, the
    // old parts could no longer be found from the row.
    removePart(row.record.path);
    // The old name may have been taken since.
    const QFileInfo target(row.record.path);
    if (target.exists()) {
        const QString path =
            downloads::freeFilePath(target.absolutePath(), target.fileName(), takenPaths());
        if (path.isEmpty())
            return;
        row.record.path = path;
    }
    // Running without an item covers the time until the fetch answers. The name counts as taken,
    // the pause button is disabled, cancel is hidden, and retry does nothing because the state is
    // no longer Failed or Cancelled.
    row.record.state = RecordState::Running;
    row.record.received = 0;
    row.record.failure.clear();
    refresh(row);
    // The answer may come after the window is gone, so the callback tests a guarded pointer before
    // it touches a member.
    const QPointer<frmDownloads> self(this);
    // Compared with the rows still present before it is used, so the pointer of an erased row is
    // not followed.
    Row* target_row = &row;
    service->fetch(QUrl(row.record.address), partOf(row.record.path),
                   [self, target_row](DownloadItem* item, DownloadFailure failure) {
                       if (!self)
                           return;
                       // The row may have been cleared meanwhile.
                       for (const auto& r : self->rows_)
                           if (r.get() == target_row) {
                               if (item)
                                   self->attach(*target_row, item);
                               else
                                   self->failRow(*target_row, failure);
                               return;
                           }
                   });
}

// For a fetch that ended without an item: no state change will come, so the state and the reason
// are set here.
void frmDownloads::failRow(Row& row, DownloadFailure failure) {
    row.record.state = RecordState::Failed;
    row.record.failure = downloads::failureText(failure);
    refresh(row);
    saveListFor(row);
}

// Removes the rows that are not kept, with their unfinished files. The list file needs no new
// write, since these rows are not part of it.
void frmDownloads::dropPrivate() {
    for (auto it = rows_.begin(); it != rows_.end();) {
        Row& row = **it;
        if (row.kept) {
            ++it;
            continue;
        }
        if (row.item) {
            // Comes before cancel, so that the state change it causes does not reach onItemState
            // for a row about to be erased.
            disconnect(row.item, nullptr, this, nullptr);
            // The engine cancels it with its profile; what it had written goes now.
            if (!ended(row.record.state)) {
                row.item->cancel();
                removePart(row.record.path);
            }
        }
        // The widget goes before the row, because its buttons hold a pointer to the row and the
        // pointer to the widget is stored in it.
        delete row.widget;
        it = rows_.erase(it);
    }
}

// Takes completed, cancelled and failed rows out of the list; downloaded files are left alone. The
// item may outlive its row, and as its connections are bound to the window, they have to be cut by
// hand or they would use a freed Row.
void frmDownloads::clearFinished() {
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (ended((*it)->record.state)) {
            if ((*it)->item)
                disconnect((*it)->item, nullptr, this, nullptr);
            delete (*it)->widget;
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    saveList();
}

void frmDownloads::refreshDirty() {
    bool running = false;
    bool progressed = false;
    for (const auto& row : rows_) {
        // Refreshing first brings record.received up to date, so the comparison with savedReceived
        // below sees the newest count.
        if (row->dirty)
            refresh(*row);
        running = running || (row->item && row->record.state == RecordState::Running);
        progressed = progressed || (row->kept && row->record.received != row->savedReceived);
    }
    // Writes only when a kept row has moved on and two seconds have passed since the last save, so
    // a fast download does not rewrite the file at each tick.
    if (progressed && clock_.elapsed() - savedAt_ >= ProgressSaveIntervalMs)
        saveList();
    if (!running)
        refreshTimer_.stop();
}

// Draws the whole row from its record, so callers change the record first and then call this. For
// a live download it first takes the byte counts from the item.
void frmDownloads::refresh(Row& row) {
    row.dirty = false;
    ++row.updates;
    DownloadRecord& record = row.record;
    if (row.item && !ended(record.state)) {
        record.received = row.item->receivedBytes();
        record.total = row.item->totalBytes();
    }
    row.name->setText(QFileInfo(record.path).fileName());
    row.address->setText(record.address);
    row.address->setToolTip(record.address);
    if (record.total > 0) {
        row.progress->setRange(0, 1000);
        // In thousandths, which keeps the value within an int for large files: 512 of 2048 bytes
        // give 250.
        row.progress->setValue(int(record.received * 1000 / record.total));
    } else if (record.state == RecordState::Running) {
        // A range of 0 to 0 makes the bar a busy indicator, used while the total size is unknown.
        // The other branches set the range back to 1000.
        row.progress->setRange(0, 0);
    } else {
        row.progress->setRange(0, 1000);
        row.progress->setValue(record.state == RecordState::Completed ? 1000 : 0);
    }
    const QString bytes = record.total > 0 ? QStringLiteral("%1 из %2")
                                                 .arg(downloads::sizeText(record.received),
                                                      downloads::sizeText(record.total))
                                           : downloads::sizeText(record.received);
    QString status;
    switch (record.state) {
    case RecordState::Running: {
        // Each redraw of a running row adds one sample, so the meter follows the pace of the
        // refreshes and not that of the progress signals.
        row.rate.add(clock_.elapsed(), record.received);
        const double rate = row.rate.bytesPerSecond();
        status = bytes;
        // The rate is 0 until the meter has enough samples; testing it also keeps the division for
        // the time left from dividing by zero.
        if (rate > 0) {
            status += QStringLiteral(" — ") + downloads::rateText(rate);
            if (record.total > 0)
                status +=
                    QStringLiteral(", осталось ") +
                    downloads::timeLeftText(qint64((record.total - record.received) / rate) + 1);
        }
        break;
    }
    case RecordState::Paused:
        status = bytes + QStringLiteral(" — пауза");
        break;
    case RecordState::Completed:
        status = QStringLiteral("Готово, ") + downloads::sizeText(record.received);
        break;
    case RecordState::Interrupted:
        status = bytes + QStringLiteral(" — прервано при завершении программы");
        break;
    case RecordState::Cancelled:
    case RecordState::Failed:
        status = record.failure;
        break;
    }
    row.status->setText(status);

    // False for rows read from the list file and for a restarted row still waiting for its item.
    // An interrupted row can still be continued without one, since that starts a new fetch.
    const bool live = row.item != nullptr;
    row.pause->setText(record.state == RecordState::Running ? QStringLiteral("Пауза")
                                                            : QStringLiteral("Продолжить"));
    row.pause->setVisible(record.state == RecordState::Running ||
                          record.state == RecordState::Paused ||
                          record.state == RecordState::Interrupted);
    row.pause->setEnabled(live || record.state == RecordState::Interrupted);
    row.cancel->setVisible(live && !ended(record.state));
    row.open->setVisible(record.state == RecordState::Completed);
    row.folder->setVisible(record.state == RecordState::Completed);
    row.retry->setVisible(record.state == RecordState::Failed ||
                          record.state == RecordState::Cancelled);
}

// A change in a row that is not kept would not alter the file, so the write is spared.
void frmDownloads::saveListFor(const Row& row) {
    if (row.kept)
        saveList();
}

// Writes the whole list anew in row order, so a removed row disappears from the file with the next
// save.
void frmDownloads::saveList() {
    QList<DownloadRecord> records;
    for (const auto& row : rows_) {
        if (!row->kept)
            continue;
        records.append(row->record);
        row->savedReceived = row->record.received;
    }
    // Set before the write and whatever its result, so a failing disk is tried again at the usual
    // pace of progress saves and not at each tick.
    savedAt_ = clock_.elapsed();
    QString error;
    const QString path = services().appFile(config::DownloadListFileName);
    if (textfile::writeAtomically(path, downloads::writeDownloadList(records), &error)) {
        // A successful write also takes away the message of an earlier failure.
        listError_->hide();
        return;
    }
    listError_->setText(QStringLiteral("Не удалось записать список загрузок: ") + error);
    listError_->show();
    std::fprintf(stderr, "velmora: %s\n", qUtf8Printable(error));
}

} // namespace velmora
