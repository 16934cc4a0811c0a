#pragma once

#include "app/Window.h"

#include <QStringList>
#include <memory>

class QAction;
class QListView;
class QMenu;
class QModelIndex;
class QStringListModel;

namespace velmora {

// The favorites window "Избранное": the list of named addresses kept in Favorites.dlx. It
// reads the file when it loads and writes it when the user closes it or the program ends.
class frmFavor final : public Window {
    Q_OBJECT
public:
    frmFavor();
    ~frmFavor() override;

    void load() override;
    void saveBeforeEnd() override;

    void LoadFavorites();
    void SaveFavorites();
    // "Добавить": asks for a name and an address.
    void AddFavoriteSite();
    // "Удалить из листа": asks for the number of the entry to remove.
    void RemoveByNumber();

    QStringList entries() const;

    // "Импорт…" of the list's pop-up menu: the bookmarks of a file of another browser are
    // read on a worker thread and added to the list, each address once; a box tells how many
    // were added and skipped.
    void importFrom(const QString& path, bool withFolders);
    // "Из файла…": asks for the file.
    void importFromChosenFile();
    // "Экспорт…": asks for a file and writes the list to it as a Netscape bookmark file.
    void exportToChosenFile();
    void exportTo(const QString& path);
    // Whether an import is being read.
    bool importing() const;

public Q_SLOTS:
    // "Добавить в избранное" of a browser window: appends "name - address". Like every entry,
    // it is stored without the passwords of its address.
    void AddFromBrowser(const QString& entry);

protected:
    void unload() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void append(const QString& entry);
    void open(const QModelIndex& index);
    void showListMenu(const QPoint& at);
    void fillImportMenu();
    void finishImport();
    // Writes the list to the favorites file (keeping an unread one's copy first); false with
    // the reason when it could not.
    bool writeFavorites(QString* error);

    struct ImportJob;

    // A list of any length opens at once: the entries are a model, the list a view of it.
    QStringListModel* entries_;
    QListView* favorites_;
    // The file could not be read: it is kept as a copy before the list replaces it.
    bool keepUnreadFile_ = false;
    QMenu* listMenu_;
    QMenu* importMenu_;
    QAction* withFolders_;
    std::shared_ptr<ImportJob> import_;
};

} // namespace velmora
