/*
 * Holds a remote tree for a Qt view in compact blocks of parallel lists instead of one object per
 * node. A model index carries a row and a pointer to the block holding that row; the block's
 * parent and parentRow lead back up, which is how parents and paths are found. Children are added
 * in batches to a block made on first need, and texts are built when asked for. Child lookups
 * share a one-entry cache, lookup_, which has to be emptied whenever blocks are freed or
 * renumbered.
 */
#include "nettools/ftp/FtpTreeModel.h"

#include "nettools/ftp/FtpTree.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>

namespace velmora {

// An unknown key gives -1 from indexOf and is raised to 0, the number of "open"; "leaf" gives 2.
quint8 FtpTreeModel::pictureIndex(const QString& picture) {
    return static_cast<quint8>(qMax<qsizetype>(0, ftptree::PictureKeys.indexOf(picture)));
}

namespace {

// Computed at start-up from the inline constants of FtpTree.h, which are initialised first because
// their definitions come earlier in this file through the include.
const quint8 LeafPicture = FtpTreeModel::pictureIndex(ftptree::Leaf);

} // namespace

// The children of one node (or the roots): the row of a model index, with the block that
// holds it as the index's internal pointer.
struct FtpTreeModel::Rows {
    // Null for the block of the roots alone; walks up the tree stop there.
    Rows* parent = nullptr;
    int parentRow = -1;
    // Entry i of names, pictures and sizes describes row i, so the three lists must grow and
    // shrink together.
    FtpNames names;
    std::vector<quint8> pictures;
    std::vector<qint64> sizes;
    // Only the rows that have children of their own.
    std::unordered_map<int, std::unique_ptr<Rows>> children;

    int count() const { return static_cast<int>(names.size()); }
};

void FtpTreeModel::Batch::add(QStringView name, quint8 picture, qint64 size) {
    names.append(name);
    pictures.push_back(picture);
    sizes.push_back(size);
}

// The icon list is not copied: data() reads it through the pointer, so it must outlive the model.
FtpTreeModel::FtpTreeModel(const QList<QIcon>* icons, QObject* parent)
    : QAbstractItemModel(parent)
    , icons_(icons)
    , top_(std::make_unique<Rows>()) {}

FtpTreeModel::~FtpTreeModel() = default;

FtpTreeModel::Rows* FtpTreeModel::rowsOf(const QModelIndex& index) const {
    return static_cast<Rows*>(index.internalPointer());
}

// An invalid index stands for the invisible parent of the roots. The result is null for a node
// without a block.
FtpTreeModel::Rows* FtpTreeModel::childrenOf(const QModelIndex& index) const {
    if (!index.isValid())
        return top_.get();
    const Rows* rows = rowsOf(index);
    // The view asks for the children of one node a million times in a row.
    if (lookup_.rows == rows && lookup_.row == index.row())
        return lookup_.children;
    const auto found = rows->children.find(index.row());
    Rows* children = found == rows->children.end() ? nullptr : found->second.get();
    // A miss is not cached: makeChildren() leaves lookup_ alone, so a remembered null would hide a
    // block made later.
    if (children != nullptr)
        lookup_ = {rows, index.row(), children};
    return children;
}

// Needs a valid index. Blocks live on the heap, so the pointers held by model indexes and child
// blocks survive a rehash of the map.
FtpTreeModel::Rows& FtpTreeModel::makeChildren(const QModelIndex& index) {
    Rows* rows = rowsOf(index);
    std::unique_ptr<Rows>& block = rows->children[index.row()];
    if (!block) {
        block = std::make_unique<Rows>();
        block->parent = rows;
        block->parentRow = index.row();
    }
    return *block;
}

QModelIndex FtpTreeModel::index(int row, int column, const QModelIndex& parent) const {
    Rows* rows = childrenOf(parent);
    if (rows == nullptr || row < 0 || row >= rows->count() || column != 0)
        return {};
    return createIndex(row, 0, rows);
}

QModelIndex FtpTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const Rows* rows = rowsOf(child);
    if (rows->parent == nullptr)
        return {};
    return createIndex(rows->parentRow, 0, rows->parent);
}

int FtpTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const Rows* rows = childrenOf(parent);
    return rows == nullptr ? 0 : rows->count();
}

int FtpTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

// A block that was reserved but never filled counts as no children.
bool FtpTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant FtpTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return path(index);
    case Qt::DecorationRole:
        return icons_->value(rowsOf(index)->pictures[static_cast<size_t>(index.row())]);
    case PictureRole:
        return picture(index);
    default:
        return {};
    }
}

Qt::ItemFlags FtpTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells the view that it need not ask a leaf for children.
    if (rowsOf(index)->pictures[static_cast<size_t>(index.row())] == LeafPicture)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QModelIndex FtpTreeModel::addRoot(const QString& name) {
    const int row = top_->count();
    beginInsertRows({}, row, row);
    top_->names.append(name);
    top_->pictures.push_back(pictureIndex(ftptree::Root));
    top_->sizes.push_back(-1);
    endInsertRows();
    return createIndex(row, 0, top_.get());
}

void FtpTreeModel::removeRoot(const QModelIndex& root) {
    if (!root.isValid() || rowsOf(root) != top_.get())
        return;
    const int row = root.row();
    beginRemoveRows({}, row, row);
    // Emptied after beginRemoveRows(), whose signal may let a view fill the cache again. A kept
    // entry could name the freed block or a row number that now belongs to another root.
    lookup_ = {};
    Rows& top = *top_;
    FtpNames names;
    // FtpNames cannot drop a single name, so the list is built anew without it.
    for (int i = 0; i < top.count(); ++i)
        if (i != row)
            names.append(top.names.at(i));
    top.names = names;
    top.pictures.erase(top.pictures.begin() + row);
    top.sizes.erase(top.sizes.begin() + row);
    // The roots after it move up a row, and their children with them.
    std::unordered_map<int, std::unique_ptr<Rows>> children;
    // Moving into a new map keeps a shifted key from meeting one not yet shifted. The removed
    // root's block stays behind and is freed when the old map is replaced.
    for (auto& [at, block] : top.children) {
        if (at == row)
            continue;
        // With row 1 removed, the block keyed 2 becomes 1 and the one keyed 0 stays. Key and
        // parentRow must agree, since parent() and path() go by parentRow.
        const int moved = at > row ? at - 1 : at;
        block->parentRow = moved;
        children.emplace(moved, std::move(block));
    }
    top.children = std::move(children);
    endRemoveRows();
}

// Changes capacity, not the row count, so no rows are announced. The numbers are added to what is
// held: 200 names and 1000 more ask for room for 1200.
void FtpTreeModel::reserve(const QModelIndex& node, qsizetype children, qsizetype characters) {
    if (!node.isValid())
        return;
    Rows& rows = makeChildren(node);
    rows.names.reserve(rows.names.size() + children, rows.names.characters() + characters);
    rows.pictures.reserve(rows.pictures.size() + static_cast<size_t>(children));
    rows.sizes.reserve(rows.sizes.size() + static_cast<size_t>(children));
}

void FtpTreeModel::squeeze(const QModelIndex& node) {
    if (Rows* rows = childrenOf(node)) {
        rows->names.squeeze();
        rows->pictures.shrink_to_fit();
        rows->sizes.shrink_to_fit();
    }
}

void FtpTreeModel::append(const QModelIndex& node, const Batch& batch) {
    if (!node.isValid() || batch.size() == 0)
        return;
    Rows& rows = makeChildren(node);
    const int first = rows.count();
    // Qt takes the last row inclusively: 50 entries after 200 rows are announced as 200 to 249. An
    // empty batch would make a range that ends before it starts, hence the early return.
    beginInsertRows(node, first, first + static_cast<int>(batch.size()) - 1);
    for (qsizetype i = 0; i < batch.size(); ++i)
        rows.names.append(batch.names.at(i));
    rows.pictures.insert(rows.pictures.end(), batch.pictures.begin(), batch.pictures.end());
    rows.sizes.insert(rows.sizes.end(), batch.sizes.begin(), batch.sizes.end());
    endInsertRows();
}

void FtpTreeModel::removeChildren(const QModelIndex& node) {
    if (!node.isValid())
        return;
    Rows* rows = rowsOf(node);
    const auto found = rows->children.find(node.row());
    if (found == rows->children.end())
        return;
    const int count = found->second->count();
    // An empty block has no rows to announce, so it is dropped without signals.
    if (count == 0) {
        lookup_ = {};
        rows->children.erase(found);
        return;
    }
    beginRemoveRows(node, 0, count - 1);
    lookup_ = {};
    // Erasing the block frees the whole subtree, as each block owns those below it.
    rows->children.erase(found);
    endRemoveRows();
}

QModelIndex FtpTreeModel::find(const QString& key) const {
    const Rows& top = *top_;
    for (int row = 0; row < top.count(); ++row) {
        const QStringView name = top.names.at(row);
        if (key == name)
            return createIndex(row, 0, top_.get());
        // The slash test keeps the root "host" from matching "hostel/pub". For "host/pub/a" the
        // search goes on below it with "pub/a".
        if (key.size() > name.size() && key.startsWith(name) && key[name.size()] == u'/') {
            const QModelIndex found = findBelow(top, row, QStringView(key).sliced(name.size() + 1));
            if (found.isValid())
                return found;
        }
    }
    return {};
}

QModelIndex FtpTreeModel::findBelow(const Rows& rows, int row, QStringView rest) const {
    const auto block = rows.children.find(row);
    if (block == rows.children.end())
        return {};
    const Rows& below = *block->second;
    // Only folders are found by their key; a name may hold "/", so every folder whose name
    // starts the rest is tried.
    for (int i = 0; i < below.count(); ++i) {
        if (below.pictures[static_cast<size_t>(i)] == LeafPicture)
            continue;
        const QStringView name = below.names.at(i);
        if (rest == name)
            return createIndex(i, 0, block->second.get());
        if (rest.size() > name.size() && rest.startsWith(name) && rest[name.size()] == u'/') {
            // For "a/b/c", folder "a" is tried with "b/c"; if that fails, the loop can still reach
            // a folder named "a/b" and try it with "c".
            const QModelIndex found = findBelow(below, i, rest.sliced(name.size() + 1));
            if (found.isValid())
                return found;
        }
    }
    return {};
}

QString FtpTreeModel::path(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    QVarLengthArray<QStringView, 16> names;
    qsizetype length = 0;
    const Rows* rows = rowsOf(index);
    // The row is taken from parentRow before rows moves up; in the other order it would be the row
    // of the wrong level.
    for (int row = index.row(); rows != nullptr; row = rows->parentRow, rows = rows->parent) {
        names.append(rows->names.at(row));
        // One extra character per name for the slash: "host" and "pub" reserve 9 for the 8 of
        // "host/pub".
        length += names.back().size() + 1;
    }
    QString result;
    result.reserve(length);
    // The names were gathered from the node upwards, so they are joined from the back, with no
    // slash after the last.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        result.append(names[i]);
        if (i > 0)
            result.append(u'/');
    }
    return result;
}

// The view points into the block's buffer, so copy the name before names are added, squeezed or
// removed there.
QStringView FtpTreeModel::name(const QModelIndex& index) const {
    return index.isValid() ? rowsOf(index)->names.at(index.row()) : QStringView();
}

QString FtpTreeModel::picture(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    return ftptree::PictureKeys.value(rowsOf(index)->pictures[static_cast<size_t>(index.row())]);
}

void FtpTreeModel::setPicture(const QModelIndex& index, const QString& picture) {
    if (!index.isValid())
        return;
    rowsOf(index)->pictures[static_cast<size_t>(index.row())] = pictureIndex(picture);
    // Names the two roles that data() derives from the picture; the text is unchanged. A change to
    // or from "leaf" also alters the row's flags() and whether find() considers it.
    Q_EMIT dataChanged(index, index, {Qt::DecorationRole, PictureRole});
}

// An invalid index gives -1, the same as an entry listed without a size.
qint64 FtpTreeModel::size(const QModelIndex& index) const {
    return index.isValid() ? rowsOf(index)->sizes[static_cast<size_t>(index.row())] : -1;
}

} // namespace velmora
