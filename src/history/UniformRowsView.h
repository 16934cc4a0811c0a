#pragma once

#include <QAbstractItemView>

namespace velmora {

// A list view whose rows all have the height of the first one, scrolled a row at a time: its
// place for any row is a multiplication, so opening, scrolling and painting cost the same for a
// list of ten rows as for one of millions. Only the rows in sight are asked for their text.
class UniformRowsView final : public QAbstractItemView {
    Q_OBJECT
public:
    explicit UniformRowsView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    // Typing in the open list searches nothing: a search could read every row.
    void keyboardSearch(const QString&) override {}
    void reset() override;

    int rowHeight() const;
    // The first row in sight.
    int topRow() const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    QSize viewportSizeHint() const override;
    void changeEvent(QEvent* event) override;

private:
    int rows() const;
    // Rows that fit whole in the viewport, at least one.
    int fullRows() const;
    QModelIndex rowIndex(int row) const;
    void rowsChanged();

    mutable int rowHeight_ = 0;
};

} // namespace velmora
