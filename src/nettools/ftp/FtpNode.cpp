/*
 * Answers the tree's requests for text, icon and state from a few small values, building the path
 * only when asked. One index serves both as the state and as the position of the shared icon.
 */
#include "nettools/ftp/FtpNode.h"

#include "nettools/ftp/FtpTree.h"

namespace velmora {

FtpNode::FtpNode(QString name, const QString& picture, qint64 size, const QList<QIcon>* icons)
    : name_(std::move(name))
    , icons_(icons)
    , size_(size) {
    // indexOf gives -1 for an unknown key, which is stored as 0, the first key.
    picture_ = static_cast<quint8>(qMax<qsizetype>(0, ftptree::PictureKeys.indexOf(picture)));
}

QVariant FtpNode::data(int column, int role) const {
    if (column != 0)
        return QTreeWidgetItem::data(column, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return path();
    case Qt::DecorationRole:
        return icons_->value(picture_);
    case PictureRole:
        return picture();
    default:
        return QTreeWidgetItem::data(column, role);
    }
}

QString FtpNode::path() const {
    QString result = name_;
    // Walks up to the root, so "a.txt" under "pub" under "host" gives "host/pub/a.txt". The cast
    // needs every ancestor to be an FtpNode.
    for (const QTreeWidgetItem* above = parent(); above != nullptr; above = above->parent())
        result = static_cast<const FtpNode*>(above)->name_ + u'/' + result;
    return result;
}

QString FtpNode::picture() const {
    return ftptree::PictureKeys.value(picture_);
}

void FtpNode::setPicture(const QString& picture) {
    picture_ = static_cast<quint8>(qMax<qsizetype>(0, ftptree::PictureKeys.indexOf(picture)));
    // The picture changes without setData, so the view must be told to repaint.
    emitDataChanged();
}

} // namespace velmora
