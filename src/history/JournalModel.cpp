#include "history/JournalModel.h"

#include <algorithm>
#include <climits>

namespace velmora {

int JournalModel::rowCount(const QModelIndex& parent) const {
    // A list model: no row has children.
    return parent.isValid() ? 0 : int(std::min<qsizetype>(rows_, INT_MAX));
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return line(index.row());
}

void JournalModel::append(JournalLines lines) {
    const qsizetype first = rows_;
    const qsizetype count = std::min<qsizetype>(lines.size(), INT_MAX - first);
    if (count <= 0)
        return;
    beginInsertRows({}, int(first), int(first + count - 1));
    reads_.push_back({std::move(lines), first});
    rows_ += count;
    endInsertRows();
}

void JournalModel::clear() {
    beginResetModel();
    reads_.clear();
    rows_ = 0;
    endResetModel();
}

QString JournalModel::line(int row) const {
    // The read that holds the row: the last one starting at or before it.
    const auto read =
        std::upper_bound(reads_.begin(), reads_.end(), qsizetype(row),
                         [](qsizetype r, const Read& each) { return r < each.firstRow; }) -
        1;
    return decoder_.decode(read->lines.line(row - read->firstRow));
}

qsizetype JournalModel::memoryUse() const {
    qsizetype bytes = 0;
    for (const Read& read : reads_)
        bytes += read.lines.memoryUse();
    return bytes;
}

} // namespace velmora
