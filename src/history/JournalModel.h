#pragma once

#include "history/JournalLines.h"

#include <QAbstractListModel>
#include <vector>

namespace velmora {

// The journal window's list: every read of the journal appended after the ones before, each
// kept as an index over the file; a row is read and decoded only when a view asks for it.
class JournalModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // An editable box looks for its text among the rows whenever its editor loses the focus
    // (the drop-down list opening, a button clicked): a search for a whole line compares bytes
    // and decodes nothing but a line of the same bytes. Other searches are the usual ones.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

    // Appends the lines of one read after the rows already held.
    void append(JournalLines lines);
    void clear();

    QString line(int row) const;
    qsizetype memoryUse() const;

private:
    struct Read {
        JournalLines lines;
        qsizetype firstRow;
    };
    std::vector<Read>::const_iterator readHolding(qsizetype row) const;

    std::vector<Read> reads_;
    qsizetype rows_ = 0;
    mutable LineDecoder decoder_;
};

} // namespace velmora
