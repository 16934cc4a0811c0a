/*
 * Keeps the add-ons panel's text-size menu in step with the size sent to the page. A click on an
 * item goes through SetTextSize, which moves the check mark and then zooms the web view; either
 * half is skipped when its window is missing.
 */
#include "pagetools/TextSize.h"

#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "pagetools/AddToolbar.h"

#include <QAction>

namespace velmora::pagetools {

TextSizeMenu::TextSizeMenu(QWidget* parent)
    : QMenu(QStringLiteral("Размер"), parent) {
    setObjectName(QStringLiteral("mnuSizer"));
    const QString captions[] = {QStringLiteral("Очень маленький"), QStringLiteral("Маленький"),
                                QStringLiteral("Средний"), QStringLiteral("Большой")};
    for (int index = 1; index <= 4; ++index) {
        QAction* item = addAction(captions[index - 1]);
        item->setObjectName(QStringLiteral("mnuSize"));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [index] { SetTextSize(textSizeOfItem(index)); });
        items_.append(item);
    }
}

void TextSizeMenu::checkTextSize(int size) {
    // Size 1 checks item 2 and clears the others; size 4 clears them all. setChecked does not emit
    // triggered, so this cannot lead back into SetTextSize.
    for (int index = 1; index <= items_.size(); ++index)
        items_[index - 1]->setChecked(textSizeOfItem(index) == size);
}

void SetTextSize(int size) {
    if (AddToolbar* panel = registry().find<AddToolbar>())
        panel->textSizeMenu()->checkTextSize(size);
    if (BrowserWindow* main = mainWindow())
        main->webView()->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DODEFAULT, size);
}

} // namespace velmora::pagetools
