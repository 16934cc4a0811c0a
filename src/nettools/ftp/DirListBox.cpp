/*
 * Shows folders as a tree over a file system model and keeps one chosen path. setPath() chooses
 * from code and choose() from the user's input; both end in path_ and raise Change only when it
 * differs. Since the model reads in the background, setPath() expands what is there, and the
 * directoryLoaded handler repeats this as parents arrive.
 */
#include "nettools/ftp/DirListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

namespace velmora {

DirListBox::DirListBox(QWidget* parent)
    : QTreeView(parent)
    , model_(new QFileSystemModel(this)) {
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The model reads folders in the background: the chosen folder is shown once its parents
    // are read.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // A loaded folder matters only when the chosen path begins with it: /home does for
        // /home/user, /usr does not.
        if (!path_.startsWith(loaded))
            return;
        const QModelIndex index = model_->index(path_);
        for (QModelIndex up = index.parent(); up.isValid() && up != rootIndex(); up = up.parent())
            expand(up);
        if (index != rootIndex())
            scrollTo(index);
    });
    // A folder is chosen by a click, or by Enter on the highlighted one.
    connect(this, &QAbstractItemView::clicked, this, &DirListBox::choose);
    connect(this, &QAbstractItemView::activated, this, &DirListBox::choose);
}

bool DirListBox::setPath(const QString& drive, const QString& folder) {
    const QString target = QDir::cleanPath(folder.isEmpty() ? drive : folder);
    const QFileInfo info(target);
    // A folder without the execute right cannot be entered, even if it is readable.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    const QModelIndex root = model_->index(QDir::cleanPath(drive));
    setRootIndex(root);
    const QModelIndex index = model_->index(target);
    if (index != root) {
        for (QModelIndex up = index.parent(); up.isValid() && up != root; up = up.parent())
            expand(up);
        setCurrentIndex(index);
        scrollTo(index);
    } else {
        clearSelection();
    }
    if (path_ != target) {
        // Stored before the signal, because listeners read path() while handling Change.
        path_ = target;
        Q_EMIT Change();
    }
    return true;
}

void DirListBox::choose(const QModelIndex& current) {
    const QString chosen = model_->filePath(current);
    // One click can raise both clicked and activated in some styles; the second call stops here.
    if (chosen.isEmpty() || chosen == path_)
        return;
    path_ = chosen;
    Q_EMIT Change();
}

} // namespace velmora
