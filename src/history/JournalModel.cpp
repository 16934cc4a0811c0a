#include "history/JournalModel.h"

#include "history/Windows1251.h"

#include <algorithm>
#include <climits>

namespace velmora {

namespace {

// The text in Windows-1251, by the table the lines are decoded with; nothing when the code
// page lacks one of its characters.
std::optional<QByteArray> toWindows1251(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const std::optional<unsigned char> byte = cp1251::toByte(c.unicode());
        if (!byte)
            return std::nullopt;
        bytes.append(char(*byte));
    }
    return bytes;
}

} // namespace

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

QModelIndexList JournalModel::match(const QModelIndex& start, int role, const QVariant& value,
                                    int hits, Qt::MatchFlags flags) const {
    const Qt::MatchFlags wholeLine = Qt::MatchFixedString | Qt::MatchCaseSensitive;
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || flags != wholeLine ||
        start.parent().isValid() || value.typeId() != QMetaType::QString)
        return QAbstractListModel::match(start, role, value, hits, flags);
    const QString text = value.toString();
    // The bytes the line may have in the file: UTF-8, or Windows-1251 when the text has it.
    const QByteArray utf8 = text.toUtf8();
    const QByteArray cp1251 = toWindows1251(text).value_or(utf8);
    QModelIndexList found;
    const qsizetype first = std::max(start.row(), 0);
    for (auto read = readHolding(first); read != reads_.end(); ++read) {
        const qsizetype from = std::max<qsizetype>(first - read->firstRow, 0);
        const qsizetype end = std::min(read->lines.size(), rows_ - read->firstRow);
        bool enough = false;
        // The file is read in pieces; a line is decoded only when its bytes are the text's.
        QByteArray piece;
        for (qsizetype p = from / JournalLines::PieceLines;
             !enough && p < read->lines.pieces() && p * JournalLines::PieceLines < end; ++p) {
            read->lines.readPiece(p, piece);
            qsizetype line = p * JournalLines::PieceLines;
            forEachLineOf(QByteArrayView(piece), [&](QByteArrayView bytes) {
                const qsizetype i = line++;
                if (i >= end)
                    return false;
                if (i >= from && (bytes == utf8 || bytes == cp1251) &&
                    decoder_.decode(bytes) == text) {
                    found.append(index(int(read->firstRow + i)));
                    enough = hits >= 0 && found.size() >= hits;
                }
                return !enough;
            });
        }
        if (enough)
            break;
    }
    return found;
}

void JournalModel::append(JournalLines lines) {
    const qsizetype first = rows_;
    // Rows are numbered by int in Qt, so lines beyond INT_MAX rows are not counted. The read still
    // holds them, which is why match() also limits its loop by rows_.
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

std::vector<JournalModel::Read>::const_iterator JournalModel::readHolding(qsizetype row) const {
    // The last read that starts at or before the row.
    const auto after =
        std::upper_bound(reads_.begin(), reads_.end(), row,
                         [](qsizetype r, const Read& each) { return r < each.firstRow; });
    // With reads starting at rows 0, 5 and 9, row 7 finds the one at 9, and the step back gives
    // the one at 5.
    return after == reads_.begin() ? reads_.end() : after - 1;
}

// The row must exist, as the result of readHolding() is used unchecked; data() tests the range
// first.
QString JournalModel::line(int row) const {
    const auto read = readHolding(row);
    return decoder_.decode(read->lines.line(row - read->firstRow));
}

qsizetype JournalModel::memoryUse() const {
    qsizetype bytes = 0;
    for (const Read& read : reads_)
        bytes += read.lines.memoryUse();
    return bytes;
}

} // namespace velmora
