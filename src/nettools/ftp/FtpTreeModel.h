#pragma once

#include "nettools/ftp/FtpNames.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <memory>
#include <unordered_map>
#include <vector>

namespace velmora {

// The FTP window's remote tree: the roots (one per server) and, below each listed folder, the
// entries of its listing, kept as the listing came in compact arrays: the names in one buffer,
// a picture and a size beside each. A node's text is its tree path, made from the names above
// it when asked; its picture key, which is also its state, is data of PictureRole.
class FtpTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int PictureRole = Qt::UserRole;

    // Entries to add below one node, in order.
    struct Batch {
        FtpNames names;
        std::vector<quint8> pictures;
        std::vector<qint64> sizes;
        // `picture` as pictureIndex() gives it.
        void add(QStringView name, quint8 picture, qint64 size);
        qsizetype size() const { return names.size(); }
    };

    // The number of a picture key, in the order of the keys.
    static quint8 pictureIndex(const QString& picture);

    // `icons` holds an icon for each picture key, in the keys' order, and outlives the model.
    FtpTreeModel(const QList<QIcon>* icons, QObject* parent);
    ~FtpTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A root at the top level, after the others; its path is its name.
    QModelIndex addRoot(const QString& name);
    // Removes a node of the top level with everything below it.
    void removeRoot(const QModelIndex& root);
    // Adds the batch's entries below `node`, after its children.
    void append(const QModelIndex& node, const Batch& batch);
    // Room for so many more children of `node` (and their characters), made once.
    void reserve(const QModelIndex& node, qsizetype children, qsizetype characters);
    // Gives back the room a node's children did not use.
    void squeeze(const QModelIndex& node);
    // Removes every node below `node`.
    void removeChildren(const QModelIndex& node);

    // The root or folder (never a leaf) whose tree path is `key`; invalid when there is none.
    QModelIndex find(const QString& key) const;
    // The parent's path, "/" and the name; a root's path is its name.
    QString path(const QModelIndex& index) const;
    QStringView name(const QModelIndex& index) const;
    QString picture(const QModelIndex& index) const;
    void setPicture(const QModelIndex& index, const QString& picture);
    // The size the listing gave; -1 when none (and for folders and roots).
    qint64 size(const QModelIndex& index) const;

private:
    struct Rows;
    Rows* rowsOf(const QModelIndex& index) const;
    // The block of the children of `index`; null when it has none.
    Rows* childrenOf(const QModelIndex& index) const;
    Rows& makeChildren(const QModelIndex& index);
    QModelIndex findBelow(const Rows& rows, int row, QStringView rest) const;

    const QList<QIcon>* icons_;
    std::unique_ptr<Rows> top_;
    // The last node whose children were looked up; emptied whenever a block of rows goes.
    struct Lookup {
        const Rows* rows = nullptr;
        int row = -1;
        Rows* children = nullptr;
    };
    mutable Lookup lookup_;
};

} // namespace velmora
