/*
 * Shows an editable list of named addresses and moves it between a model, the favorites file and
 * the bookmark files of browsers. The string list model holds the entries; the view displays them,
 * and loading, adding, removing and importing change the model, while saving and exporting take a
 * snapshot of it. Entries added or removed by hand reach the disk when the window unloads or the
 * program ends, but an import is written as soon as it finishes. An import runs on a worker thread
 * that shares one job object with the window: the worker fills the job's result, and the window
 * merges it after the thread has ended.
 */
#include "history/frmFavor.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/PasswordHiding.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "history/BrowserProfiles.h"
#include "history/FavoritesFile.h"
#include "history/FavoritesImport.h"
#include "history/FavoritesText.h"

#include <QDir>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QResizeEvent>
#include <QStringListModel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

namespace velmora {

namespace {

const QString& Title = config::MessageTitle;

// The list's width: the window's inner width less this, in twips, which keeps the margin
// it has at the first size on its right (a width taken from the outer size would run the
// list and its scroll bar past the window's edge).
constexpr int ListWidthMargin = 495;
// The list's height: the window's outer height less this, in twips.
constexpr int ListHeightMargin = 795;

const QString BookmarkFilters =
    QStringLiteral("Файлы закладок (*.html *.htm *.json Bookmarks places.sqlite);;"
                   "Все файлы (*)");

} // namespace

// An import on its way: the worker thread reads the file into `result`.
struct frmFavor::ImportJob {
    // The path, the existing entries and the folder choice are set before the thread starts and
    // only read after that, so they need no lock.
    QString path;
    QStringList existing;
    bool withFolders = false;
    // The window sets this flag and the worker gets its address, so a request to stop crosses
    // threads without a lock. The byte or item count below goes the other way in the same manner.
    std::atomic_bool stop = false;
    std::atomic<qint64> read = 0;
    // Belongs to the worker until the thread has been waited for; the window must not read it
    // earlier.
    favorites::ImportResult result;
    std::unique_ptr<QThread> thread;
    // Becomes null if the dialog is destroyed with its parent window, so deleting through it later
    // cannot delete twice.
    QPointer<QProgressDialog> progress;
};

// The submenu takes listMenu_ as its parent and the check action takes importMenu_, so these
// members must stay declared in this order in the class.
frmFavor::frmFavor()
    : entries_(new QStringListModel(this))
    , listMenu_(new QMenu(this))
    , importMenu_(new QMenu(QStringLiteral("Импорт…"), listMenu_))
    , withFolders_(new QAction(QStringLiteral("Папки перед названием"), importMenu_)) {
    setWindowTitle(QStringLiteral("Избранное"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* menu = new QMenuBar(this);
    QAction* add = menu->addAction(QStringLiteral("Добавить"));
    add->setObjectName(QStringLiteral("mnuAList"));
    QAction* remove = menu->addAction(QStringLiteral("Удалить из листа"));
    remove->setObjectName(QStringLiteral("mnuRList"));
    layout->setMenuBar(menu);
    connect(add, &QAction::triggered, this, &frmFavor::AddFavoriteSite);
    connect(remove, &QAction::triggered, this, &frmFavor::RemoveByNumber);

    // The list sits in a widget of its own below the menu bar, so its position is counted from the
    // bar's lower edge and not from the window's top.
    auto* client = new QWidget(this);
    layout->addWidget(client, 1);
    favorites_ = new QListView(client);
    favorites_->setObjectName(QStringLiteral("favorites"));
    // Lets the view measure one item and use that size for the rest, which keeps a long list quick
    // to lay out.
    favorites_->setUniformItemSizes(true);
    favorites_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    favorites_->setModel(entries_);
    twips::place(favorites_, 360, 120, 4185, 2205);
    connect(favorites_, &QListView::activated, this, &frmFavor::open);

    importMenu_->setObjectName(QStringLiteral("mnuImport"));
    importMenu_->menuAction()->setObjectName(QStringLiteral("mnuImportMenu"));
    withFolders_->setObjectName(QStringLiteral("mnuImportFolders"));
    withFolders_->setCheckable(true);
    listMenu_->addMenu(importMenu_);
    QAction* exportAction = listMenu_->addAction(QStringLiteral("Экспорт…"));
    exportAction->setObjectName(QStringLiteral("mnuExport"));
    connect(exportAction, &QAction::triggered, this, &frmFavor::exportToChosenFile);
    fillImportMenu();
    favorites_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(favorites_, &QWidget::customContextMenuRequested, this, &frmFavor::showListMenu);

    // Comes after the list is made, because resizeEvent uses favorites_, which has no value before
    // that.
    twips::resize(this, 4680, 3090);
}

// Destroying a QThread that still runs ends the program, so the worker is told to stop and then
// waited for. finishImport does not run for such an import, and its result is dropped.
frmFavor::~frmFavor() {
    if (import_ && import_->thread) {
        import_->stop = true;
        import_->thread->wait();
    }
}

void frmFavor::load() {
    LoadFavorites();
}

void frmFavor::unload() {
    SaveFavorites();
}

void frmFavor::saveBeforeEnd() {
    SaveFavorites();
}

// Whatever entries the load returned are shown even when it also reports an error. The error marks
// the file as unread, so the next write copies it before replacing it.
void frmFavor::LoadFavorites() {
    favorites::LoadResult loaded = favorites::load(favorites::filePath(services().appFolder));
    entries_->setStringList(std::move(loaded.entries));
    if (!loaded.error.isEmpty()) {
        keepUnreadFile_ = true;
        services().dialogs->message(this, loaded.error, Title, DialogButtons::Ok,
                                    DialogIcon::Information);
    }
}

void frmFavor::SaveFavorites() {
    if (QString error; !writeFavorites(&error))
        services().dialogs->message(this, error, Title, DialogButtons::Ok, DialogIcon::None);
}

// The steps depend on each other: if the copy of an unread file fails, the save is skipped and the
// file stays as it was. The mark is cleared only after a successful save, so a failure at either
// step makes the next call try the copy again.
bool frmFavor::writeFavorites(QString* error) {
    const QString path = favorites::filePath(services().appFolder);
    bool saved = true;
    if (keepUnreadFile_)
        saved = favorites::keepCopy(path, error);
    if (saved)
        saved = favorites::save(path, entries(), error);
    if (saved)
        keepUnreadFile_ = false;
    return saved;
}

void frmFavor::AddFavoriteSite() {
    Dialogs& dialogs = *services().dialogs;
    const InputAnswer name =
        dialogs.input(this, QStringLiteral("Введите название сайта"), Title, {});
    if (name.text.isEmpty()) {
        dialogs.message(this,
                        QStringLiteral("Чтобы добавить сайт в список Вы должны ввести правильное "
                                       "имя!."),
                        QStringLiteral("Drellix Browser v1.0.0"), DialogButtons::Ok,
                        DialogIcon::Information);
        return;
    }
    const InputAnswer address =
        dialogs.input(this, QStringLiteral("Введите адрес сайта"), QStringLiteral("Velmora "), {});
    if (address.text.isEmpty()) {
        dialogs.message(this, QStringLiteral("Введите правильный адрес"), Title, DialogButtons::Ok,
                        DialogIcon::Information);
        return;
    }
    append(name.text + favorites::NameSeparator + address.text);
}

void frmFavor::RemoveByNumber() {
    const InputAnswer answer = services().dialogs->input(
        this, QStringLiteral("Введите номер ссылки, который Вы хотите удалить..."), Title, {});
    const favorites::DeleteChoice choice =
        favorites::deleteChoice(answer.text, entries_->rowCount());
    switch (choice.kind) {
    case favorites::DeleteChoice::Kind::Nothing:
        break;
    case favorites::DeleteChoice::Kind::WrongNumber:
        services().dialogs->message(this, QStringLiteral("Пожалуйста, наберите правильный номер"),
                                    Title, DialogButtons::Ok, DialogIcon::Information);
        break;
    case favorites::DeleteChoice::Kind::Remove:
        // The index is a model row counted from zero, so 0 removes the first entry.
        entries_->removeRows(static_cast<int>(choice.index), 1);
        break;
    }
}

void frmFavor::AddFromBrowser(const QString& entry) {
    append(entry);
}

QStringList frmFavor::entries() const {
    return entries_->stringList();
}

// Entries typed in and entries sent by a browser window both come through here, so both lose their
// sign-in passwords before they are stored. With three entries the new row is 3: an empty row is
// inserted there and then filled.
void frmFavor::append(const QString& entry) {
    const int row = entries_->rowCount();
    if (!entries_->insertRows(row, 1))
        return;
    entries_->setData(entries_->index(row), favorites::mendEntry(hideSignInPasswords(entry)));
    favorites_->scrollToBottom();
}

void frmFavor::open(const QModelIndex& index) {
    const QString address = favorites::addressOf(index.data().toString());
    if (address.isEmpty())
        return;
    NavigateMainWindow(address);
    showMainWindow();
}

void frmFavor::showListMenu(const QPoint& at) {
    fillImportMenu();
    // The view reports the click in the coordinates of its viewport, so the viewport has to do the
    // mapping.
    listMenu_->popup(favorites_->viewport()->mapToGlobal(at));
}

// Runs again before each showing of the menu, so the profiles listed are those present at that
// moment. The check action is taken out but not deleted, then put back last, which keeps its
// checked state between showings.
void frmFavor::fillImportMenu() {
    for (QAction* action : importMenu_->actions()) {
        importMenu_->removeAction(action);
        if (action != withFolders_)
            action->deleteLater();
    }
    const QList<favorites::BrowserProfile> profiles =
        favorites::findBrowserProfiles(QDir::homePath());
    for (const favorites::BrowserProfile& profile : profiles) {
        QAction* action = importMenu_->addAction(profile.label());
        action->setObjectName(QStringLiteral("mnuImportProfile"));
        action->setData(profile.path);
        // The path is copied into the handler, since the profile list ends with this method, but
        // the folder choice is read when the item is clicked.
        connect(action, &QAction::triggered, this,
                [this, path = profile.path] { importFrom(path, withFolders_->isChecked()); });
    }
    if (profiles.isEmpty())
        importMenu_->addAction(QStringLiteral("Профилей других браузеров не найдено"))
            ->setEnabled(false);
    importMenu_->addSeparator();
    QAction* fromFile = importMenu_->addAction(QStringLiteral("Из файла…"));
    fromFile->setObjectName(QStringLiteral("mnuImportFile"));
    connect(fromFile, &QAction::triggered, this, &frmFavor::importFromChosenFile);
    importMenu_->addSeparator();
    importMenu_->addAction(withFolders_);
}

void frmFavor::importFromChosenFile() {
    const QString path = services().dialogs->openFileName(this, QStringLiteral("Импорт закладок"),
                                                          QDir::homePath(), BookmarkFilters);
    if (!path.isEmpty())
        importFrom(path, withFolders_->isChecked());
}

bool frmFavor::importing() const {
    return import_ != nullptr;
}

// Allows one import at a time and returns while the file is still being read; import_ stays set
// until finishImport takes it.
void frmFavor::importFrom(const QString& path, bool withFolders) {
    if (import_) {
        services().dialogs->message(this,
                                    QStringLiteral("Импорт закладок уже идёт: дождитесь его "
                                                   "конца."),
                                    Title, DialogButtons::Ok, DialogIcon::Information);
        return;
    }
    auto job = std::make_shared<ImportJob>();
    job->path = path;
    // A copy of the list, so the worker never touches the model, which belongs to the window's
    // thread.
    job->existing = entries();
    job->withFolders = withFolders;
    import_ = job;

    // A long reading shows how far it is and can be stopped.
    job->progress = new QProgressDialog(QStringLiteral("Импорт закладок…"),
                                        QStringLiteral("Прервать"), 0, 0, this);
    job->progress->setWindowTitle(Title);
    job->progress->setWindowModality(Qt::WindowModal);
    job->progress->setMinimumDuration(500);
    job->progress->setValue(0); // counts the minimum duration from now
    job->progress->setAutoClose(false);
    job->progress->setAutoReset(false);
    // Cancelling only raises the flag. The thread still ends in the usual way, and finishImport
    // handles whatever result it left.
    connect(job->progress, &QProgressDialog::canceled, this, [job] { job->stop = true; });
    // Widgets may be changed only from the window's thread, so a timer there polls the count five
    // times a second. As the dialog's child, it goes away with the dialog.
    auto* ticker = new QTimer(job->progress);
    connect(ticker, &QTimer::timeout, job->progress, [job] {
        job->progress->setLabelText(
            QStringLiteral("Импорт закладок… прочитано: %1").arg(job->read.load()));
    });
    ticker->start(200);

    job->thread.reset(QThread::create([job] {
        job->result = favorites::importFile(job->path, job->existing, job->withFolders, &job->stop,
                                            &job->read);
    }));
    // The signal is emitted on the worker thread and the receiver lives in the window's, so the
    // call is queued and runs there. It is connected before the start, so even a very short
    // reading is noticed.
    connect(job->thread.get(), &QThread::finished, this, &frmFavor::finishImport);
    job->thread->start();
}

void frmFavor::finishImport() {
    // Leaves import_ empty, so importing() is already false while the closing message is shown.
    const std::shared_ptr<ImportJob> job = std::move(import_);
    if (!job)
        return;
    // The finished signal comes shortly before the thread has really ended; waiting makes it valid
    // to read the result and to destroy the thread with the job.
    job->thread->wait();
    // Also drops the dialog's handlers, which hold references to the job and would otherwise keep
    // it alive.
    delete job->progress.data();
    favorites::ImportResult& result = job->result;
    // Must be made before the added entries are moved out of the result below.
    QString summary = favorites::importSummary(result);
    bool failed = !result.error.isEmpty();
    if (!result.added.isEmpty()) {
        // Takes the list as it is now, not the copy given to the worker, so entries added during
        // the reading are kept. Setting it whole resets the model once instead of once per
        // bookmark.
        QStringList all = entries();
        all.append(std::move(result.added));
        entries_->setStringList(all);
        favorites_->scrollToBottom();
        // What the box reports as added is in the file by then: a program killed after it
        // keeps the entries.
        if (QString error; !writeFavorites(&error)) {
            summary += QStringLiteral("\nНо файл избранного не записан: %1\nЗакладки в списке "
                                      "окна, и Velmora запишет их снова, когда окно закроется.")
                           .arg(error);
            failed = true;
        }
    }
    services().dialogs->message(this, summary, Title, DialogButtons::Ok,
                                failed ? DialogIcon::Warning : DialogIcon::Information);
}

void frmFavor::exportToChosenFile() {
    const QString path = services().dialogs->saveFileName(
        this, QStringLiteral("Экспорт избранного"),
        QDir::home().filePath(QStringLiteral("bookmarks.html")),
        QStringLiteral("Файлы закладок (*.html *.htm);;Все файлы (*)"));
    if (!path.isEmpty())
        exportTo(path);
}

void frmFavor::exportTo(const QString& path) {
    QString error;
    const QStringList list = entries();
    if (!favorites::exportFile(path, list, &error)) {
        services().dialogs->message(this, error, Title, DialogButtons::Ok, DialogIcon::Information);
        return;
    }
    services().dialogs->message(this, favorites::exportSummary(list.size(), path), Title,
                                DialogButtons::Ok, DialogIcon::Information);
}

void frmFavor::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    const QRect outer = frameGeometry();
    // At an inner width of 4680 twips the list gets 4680 - 495 = 4185, its first width; starting
    // at 360, it leaves 135 free on the right.
    const int width = twips::fromPixels(this->width()) - ListWidthMargin;
    const int height = twips::fromPixels(outer.height()) - ListHeightMargin;
    // In a very small window a difference can fall to zero or below, as 400 - 495 = -95 does; the
    // list then keeps its last size.
    if (width > 0 && height > 0)
        twips::resize(favorites_, width, height);
}

} // namespace velmora
