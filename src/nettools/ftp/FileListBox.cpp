/*
 * Lists one folder's files through a file system model of its own; path_ keeps the folder, and
 * selectFile() builds full paths from it.
 */
#include "nettools/ftp/FileListBox.h"

#include <QDir>
#include <QFileSystemModel>

namespace velmora {

FileListBox::FileListBox(QWidget* parent)
    : QListView(parent)
    , model_(new QFileSystemModel(this)) {
    model_->setFilter(QDir::Files | QDir::Hidden | QDir::System);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void FileListBox::setPath(const QString& folder) {
    path_ = QDir::cleanPath(folder);
    // setRootPath() makes the model watch the folder and returns the index the view needs as its
    // root.
    setRootIndex(model_->setRootPath(path_));
}

QString FileListBox::fileName() const {
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        return {};
    return model_->fileName(chosen.first());
}

void FileListBox::selectFile(const QString& name) {
    const QModelIndex index = model_->index(QDir(path_).filePath(name));
    if (index.isValid())
        setCurrentIndex(index);
}

} // namespace velmora
