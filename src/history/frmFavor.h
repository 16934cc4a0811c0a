#pragma once

#include "app/Window.h"

#include <QStringList>

class QListView;
class QModelIndex;
class QStringListModel;

namespace velmora {

// The favorites window "Избранное": the list of named addresses kept in Favorites.dlx. It
// reads the file when it loads and writes it when the user closes it or the program ends.
class frmFavor final : public Window {
    Q_OBJECT
public:
    frmFavor();

    void load() override;
    void saveBeforeEnd() override;

    void LoadFavorites();
    void SaveFavorites();
    // "Добавить": asks for a name and an address.
    void AddFavoriteSite();
    // "Удалить из листа": asks for the number of the entry to remove.
    void RemoveByNumber();

    QStringList entries() const;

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

    // A list of any length opens at once: the entries are a model, the list a view of it.
    QStringListModel* entries_;
    QListView* favorites_;
    // The file could not be read: it is kept as a copy before the list replaces it.
    bool keepUnreadFile_ = false;
};

} // namespace velmora
