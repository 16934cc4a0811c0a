#pragma once

#include <QList>
#include <QMenu>

class QAction;

namespace velmora::pagetools {

// The web view's text sizes, 0 (smallest) to 4 (largest), 2 the normal size.
inline constexpr int SmallestTextSize = 0;
inline constexpr int NormalTextSize = 2;
inline constexpr int LargestTextSize = 4;

// The text-size pop-up "Размер" of the add-ons panel: four items mnuSize 1 "Очень маленький"
// to 4 "Большой". Item i gives text size i - 1, so each gives the size its caption names. At
// most one item carries a check mark: the one chosen last.
class TextSizeMenu final : public QMenu {
    Q_OBJECT
public:
    explicit TextSizeMenu(QWidget* parent);

    // The items, in order: mnuSize(1) ... mnuSize(4).
    const QList<QAction*>& mnuSize() const { return items_; }
    // Puts the check mark on the item of the text size alone (none for a size without item).
    void checkTextSize(int size);

    static int textSizeOfItem(int index) { return index - 1; }

private:
    QList<QAction*> items_;
};

// Gives the main window's page the text size (0 to 4) and moves the check mark of the add-ons
// panel's menu to its item, if the panel is loaded. A refusal of the web view is ignored. The
// main window's pop-up items "Очень мелкий" ... "Очень большой" send 0 to 4.
void SetTextSize(int size);

} // namespace velmora::pagetools
