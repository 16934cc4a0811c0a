#pragma once

#include "app/Window.h"

#include <QStringList>

class QListView;
class QStringListModel;

namespace velmora::pagetools {

// A window with one list box List1 filling it; its entries keep their order and choosing one
// does nothing.
class PageListWindow : public Window {
    Q_OBJECT
public:
    explicit PageListWindow(const QString& caption);

    void setEntries(const QStringList& entries);
    QStringList entries() const;
    void clear() { setEntries({}); }

private:
    QListView* List1 = nullptr;
    QStringListModel* model_ = nullptr;
};

// The links of the page.
class frmHREF final : public PageListWindow {
    Q_OBJECT
public:
    frmHREF();
};

// The images of the page: a fixed tool window.
class frmIMG final : public PageListWindow {
    Q_OBJECT
public:
    frmIMG();
};

} // namespace velmora::pagetools
