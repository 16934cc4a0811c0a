#include "app/MainWindow.h"

#include "app/WindowRegistry.h"

namespace velmora {

BrowserWindow* mainWindow() {
    return qobject_cast<BrowserWindow*>(registry().get(MainWindowName));
}

BrowserWindow* findMainWindow() {
    return qobject_cast<BrowserWindow*>(registry().find(MainWindowName));
}

void NavigateMainWindow(const QString& address) {
    if (BrowserWindow* main = mainWindow())
        main->webView()->Navigate(address);
}

void showMainWindow() {
    registry().show(MainWindowName);
}

void undockMainWindow() {
    BrowserWindow* main = findMainWindow();
    if (main != nullptr && !main->isMaximized())
        main->move(0, main->frameGeometry().top());
}

} // namespace velmora
