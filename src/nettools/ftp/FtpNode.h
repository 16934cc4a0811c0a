#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QTreeWidgetItem>

namespace velmora {

// A node of the FTP window's remote tree, small enough for folders of a million entries: it
// keeps the entry's name as the listing gave it (sharing its text), its picture and its size,
// and makes its text, the tree path, from the names above it when asked.
class FtpNode final : public QTreeWidgetItem {
public:
    // The picture key, which is also the node's state, as data of this role.
    static constexpr int PictureRole = Qt::UserRole;

    // `picture` is one of the tree's picture keys; `icons` holds an icon for each key, in the
    // keys' order, and outlives the node. `size` is -1 when the listing gave none.
    FtpNode(QString name, const QString& picture, qint64 size, const QList<QIcon>* icons);

    QVariant data(int column, int role) const override;

    // The parent's path, "/" and the name; the root's path is its name.
    QString path() const;
    QString picture() const;
    void setPicture(const QString& picture);
    qint64 size() const { return size_; }
    const QString& name() const { return name_; }

private:
    QString name_;
    const QList<QIcon>* icons_;
    qint64 size_;
    quint8 picture_ = 0;
};

} // namespace velmora
