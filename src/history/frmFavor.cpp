#include "history/frmFavor.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/PasswordHiding.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "history/FavoritesFile.h"
#include "history/FavoritesText.h"

#include <QListView>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStringListModel>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString& Title = config::MessageTitle;

// The list's width: the window's inner width less this, in twips, which keeps the margin
// it has at the first size on its right (a width taken from the outer size would run the
// list and its scroll bar past the window's edge).
constexpr int ListWidthMargin = 495;
// The list's height: the window's outer height less this, in twips.
constexpr int ListHeightMargin = 795;

} // namespace

frmFavor::frmFavor()
    : entries_(new QStringListModel(this)) {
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

    auto* client = new QWidget(this);
    layout->addWidget(client, 1);
    favorites_ = new QListView(client);
    favorites_->setObjectName(QStringLiteral("favorites"));
    favorites_->setUniformItemSizes(true);
    favorites_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    favorites_->setModel(entries_);
    twips::place(favorites_, 360, 120, 4185, 2205);
    connect(favorites_, &QListView::activated, this, &frmFavor::open);

    twips::resize(this, 4680, 3090);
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
    const QString path = favorites::filePath(services().appFolder);
    QString error;
    bool saved = true;
    if (keepUnreadFile_)
        saved = favorites::keepCopy(path, &error);
    if (saved)
        saved = favorites::save(path, entries(), &error);
    if (!saved) {
        services().dialogs->message(this, error, Title, DialogButtons::Ok, DialogIcon::None);
        return;
    }
    keepUnreadFile_ = false;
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

void frmFavor::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    const QRect outer = frameGeometry();
    const int width = twips::fromPixels(this->width()) - ListWidthMargin;
    const int height = twips::fromPixels(outer.height()) - ListHeightMargin;
    if (width > 0 && height > 0)
        twips::resize(favorites_, width, height);
}

} // namespace velmora
