/*
 * Shows page entries as plain text rows, with a string list model as their one store: setEntries
 * replaces its content and entries reads it back. The two derived windows add only a caption, a
 * size and, for the images, a fixed tool frame.
 */
#include "pagetools/PageListWindow.h"

#include "app/Twips.h"

#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace velmora::pagetools {

PageListWindow::PageListWindow(const QString& caption)
    : model_(new QStringListModel(this)) {
    setWindowTitle(caption);
    List1 = new QListView(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setModel(model_);
    // QStringListModel's items are editable, so without this a double click would open a row for
    // editing.
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows of one height: a list of a hundred thousand links opens at once.
    List1->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(List1);
}

void PageListWindow::setEntries(const QStringList& entries) {
    model_->setStringList(entries);
}

QStringList PageListWindow::entries() const {
    return model_->stringList();
}

frmHREF::frmHREF()
    : PageListWindow(QStringLiteral("ССЫЛКИ НА СТРАНИЦЫ")) {
    twips::resize(this, 3975, 4785);
}

frmIMG::frmIMG()
    : PageListWindow(QStringLiteral("Ссылки на рисунки")) {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twips::toPixels(4005), twips::toPixels(3810));
}

} // namespace velmora::pagetools
