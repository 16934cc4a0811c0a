#include "app/MainWindow.h"

#include "app/WindowRegistry.h"

namespace velmora {

BrowserWindow* mainWindow() {
    return qobject_cast<BrowserWindow*>(registry().get(registry().mainWindowName()));
}

BrowserWindow* findMainWindow() {
    return qobject_cast<BrowserWindow*>(registry().find(registry().mainWindowName()));
}

void NavigateMainWindow(const QString& address) {
    if (BrowserWindow* main = mainWindow())
        main->webView()->Navigate(address);
}

void showMainWindow() {
    registry().show(registry().mainWindowName());
}

void undockMainWindow() {
    BrowserWindow* main = findMainWindow();
    if (main != nullptr && !main->isMaximized())
        main->move(0, main->frameGeometry().top());
}

} // namespace velmora
