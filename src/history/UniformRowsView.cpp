/*
 * Places a row by multiplying its number by one shared height, while the vertical scroll bar
 * counts rows instead of pixels. rowHeight asks the delegate about the first row and keeps the
 * answer in rowHeight_ until rowsChanged or changeEvent sets it back to zero. The scroll range,
 * hit testing, selection and painting are worked out from that height and topRow, so a change of
 * rows has to drop the height before the range is computed.
 */
#include "history/UniformRowsView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace velmora {

namespace {

// A pixel offset kept within what a QRect can hold.
int clampedPixels(qint64 pixels) {
    // A quarter of int's range leaves room to add a height without overflow. Row 50,000,000 at 20
    // pixels would lie at 1,000,000,000 and is held at 536,870,911.
    return int(std::clamp<qint64>(pixels, INT_MIN / 4, INT_MAX / 4));
}

// Rounds down, where plain division rounds toward zero and would put a point just above the
// viewport into the top row. With 20-pixel rows, -1 gives -1 and -21 gives -(40 / 20) = -2. The
// divisor must be positive.
int floorDivide(int value, int by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

UniformRowsView::UniformRowsView(QWidget* parent)
    : QAbstractItemView(parent) {
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
}

void UniformRowsView::setModel(QAbstractItemModel* newModel) {
    if (model() != nullptr)
        disconnect(model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(newModel);
    if (newModel == nullptr)
        return;
    // Insertions and resets arrive through the overridden rowsInserted and reset; removals and
    // layout changes need connections of their own.
    connect(newModel, &QAbstractItemModel::rowsRemoved, this, &UniformRowsView::rowsChanged);
    connect(newModel, &QAbstractItemModel::layoutChanged, this, &UniformRowsView::rowsChanged);
    rowsChanged();
}

void UniformRowsView::reset() {
    QAbstractItemView::reset();
    rowsChanged();
}

void UniformRowsView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent == rootIndex())
        rowsChanged();
}

void UniformRowsView::rowsChanged() {
    // The height goes first: updateGeometries measures again through fullRows and would otherwise
    // set the scroll range from the old one.
    rowHeight_ = 0;
    updateGeometries();
    viewport()->update();
}

void UniformRowsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        rowHeight_ = 0;
    QAbstractItemView::changeEvent(event);
}

int UniformRowsView::rows() const {
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex UniformRowsView::rowIndex(int row) const {
    return model()->index(row, 0, rootIndex());
}

// Zero in rowHeight_ means not measured yet. An empty list falls back on the font height plus 2,
// and that is cached too, so rowsInserted must drop it once there is a row to ask. The minimum of
// 1 is there because other methods divide by the result.
int UniformRowsView::rowHeight() const {
    if (rowHeight_ > 0)
        return rowHeight_;
    int height = fontMetrics().height() + 2;
    if (rows() > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first = rowIndex(0);
        height = itemDelegateForIndex(first)->sizeHint(option, first).height();
    }
    rowHeight_ = std::max(1, height);
    return rowHeight_;
}

int UniformRowsView::topRow() const {
    return verticalScrollBar()->value();
}

// Rounds down: a 205-pixel viewport with 20-pixel rows holds 10. The minimum of 1 keeps page moves
// from standing still.
int UniformRowsView::fullRows() const {
    return std::max(1, viewport()->height() / rowHeight());
}

int UniformRowsView::verticalOffset() const {
    return clampedPixels(qint64(topRow()) * rowHeight());
}

QRect UniformRowsView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    const int height = rowHeight();
    return QRect(0, clampedPixels(qint64(index.row() - topRow()) * height), viewport()->width(),
                 height);
}

QModelIndex UniformRowsView::indexAt(const QPoint& point) const {
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // A point above the viewport can still name a row: y = -5 with row 10 on top gives row 9. Past
    // either end of the list the index is invalid.
    const qint64 row = qint64(topRow()) + floorDivide(point.y(), rowHeight());
    if (row < 0 || row >= rows())
        return {};
    return rowIndex(int(row));
}

void UniformRowsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    const int top = topRow();
    const int visible = fullRows();
    int newTop = top;
    switch (hint) {
    case PositionAtTop:
        newTop = row;
        break;
    case PositionAtBottom:
        newTop = row - visible + 1;
        break;
    case PositionAtCenter:
        newTop = row - visible / 2;
        break;
    case EnsureVisible:
        // With row 10 on top and 5 full rows, row 14 moves nothing and row 15 makes row 11 the top
        // one.
        if (row < top)
            newTop = row;
        else if (row >= top + visible)
            newTop = row - visible + 1;
        break;
    }
    verticalScrollBar()->setValue(newTop);
}

QModelIndex UniformRowsView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rows();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    // Without a current row, -1 lets MoveDown land on row 0, while MovePageDown counts from row 0.
    // The clamp at the end stops moves past either end.
    const int row = current.isValid() ? current.row() : -1;
    int next = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        next = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        next = row + 1;
        break;
    case MovePageUp:
        next = row - fullRows();
        break;
    case MovePageDown:
        next = std::max(row, 0) + fullRows();
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    default:
        return current;
    }
    return rowIndex(std::clamp(next, 0, count - 1));
}

void UniformRowsView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const int count = rows();
    if (count == 0)
        return;
    // A drag can give a rectangle with swapped corners. An area wholly below the list is clamped
    // to the last row.
    const QRect area = rect.normalized();
    const int height = rowHeight();
    const int first =
        int(std::clamp<qint64>(qint64(topRow()) + floorDivide(area.top(), height), 0, count - 1));
    const int last = int(
        std::clamp<qint64>(qint64(topRow()) + floorDivide(area.bottom(), height), 0, count - 1));
    selectionModel()->select(QItemSelection(rowIndex(first), rowIndex(last)), flags);
}

QRegion UniformRowsView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = topRow();
    // One row more than fit whole, for the row cut by the lower edge. Selected rows out of sight
    // add nothing to the region.
    const int bottom = top + fullRows();
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex())
            continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first > last)
            continue;
        region += visualRect(rowIndex(first)).united(visualRect(rowIndex(last)));
    }
    return region;
}

void UniformRowsView::paintEvent(QPaintEvent* event) {
    const int count = rows();
    if (count == 0)
        return;
    QPainter painter(viewport());
    const int height = rowHeight();
    const QRect area = event->rect();
    const int top = topRow();
    // With row 10 on top and 20-pixel rows, a dirty area from y = 30 to 75 paints rows 11 to 13.
    const int first = std::max(top + std::max(0, area.top()) / height, 0);
    const int last = std::min<qint64>(qint64(top) + area.bottom() / height, count - 1);

    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const bool active = isActiveWindow();
    const QModelIndex current = currentIndex();
    const QModelIndex hovered = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        // A fresh copy for the row, or the state flags set below would carry over to the next one.
        QStyleOptionViewItem option = base;
        option.rect = QRect(0, (row - top) * height, viewport()->width(), height);
        if (selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            option.state |= QStyle::State_HasFocus;
        if (index == hovered)
            option.state |= QStyle::State_MouseOver;
        option.palette.setCurrentColorGroup(active ? QPalette::Active : QPalette::Inactive);
        if (active)
            option.state |= QStyle::State_Active;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void UniformRowsView::updateGeometries() {
    const int visible = fullRows();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(visible);
    // The last top row leaves the final page full: 100 rows with 10 in sight give 0 to 90. A list
    // that fits whole cannot scroll.
    verticalScrollBar()->setRange(0, std::max(0, rows() - visible));
    QAbstractItemView::updateGeometries();
}

void UniformRowsView::scrollContentsBy(int, int) {
    // The scroll bar counts rows, not pixels: every row in sight changes.
    viewport()->update();
}

QSize UniformRowsView::viewportSizeHint() const {
    return QSize(viewport()->width(), clampedPixels(qint64(rows()) * rowHeight()));
}

} // namespace velmora
