#include "pagetools/AddToolbar.h"

#include "app/MainWindow.h"
#include "app/Twips.h"
#include "pagetools/TextSize.h"

namespace velmora::pagetools {

AddToolbar::AddToolbar() {
    setWindowTitle(QStringLiteral("Панель дополнений"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    twips::resize(this, 1590, 5685);
    mnuSizer = new TextSizeMenu(this);
}

void AddToolbar::unload() {
    undockMainWindow();
}

} // namespace velmora::pagetools
