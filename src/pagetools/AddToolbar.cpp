#include "pagetools/AddToolbar.h"

#include "app/MainWindow.h"
#include "app/Twips.h"

namespace velmora::pagetools {

AddToolbar::AddToolbar() {
    setWindowTitle(QStringLiteral("Панель дополнений"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    twips::resize(this, 1590, 5685);
}

void AddToolbar::unload() {
    undockMainWindow();
}

} // namespace velmora::pagetools
