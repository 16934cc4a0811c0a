#include "pagetools/StartToolbar.h"

#include "app/MainWindow.h"
#include "app/Twips.h"

namespace velmora::pagetools {

StartToolbar::StartToolbar() {
    setWindowTitle(QStringLiteral("панель запуска"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twips::toPixels(1695), twips::toPixels(1950));
}

void StartToolbar::unload() {
    undockMainWindow();
}

} // namespace velmora::pagetools
