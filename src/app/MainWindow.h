#pragma once

#include "app/Window.h"
#include "platform/WebView.h"

#include <QString>

namespace velmora {

// A browser window as the other windows see it: a window with a web view. The main window is
// the default instance of the browser window class, registered under MainWindowName.
class BrowserWindow : public Window {
    Q_OBJECT
public:
    using Window::Window;

    virtual WebView* webView() const = 0;
};

inline const QString MainWindowName = QStringLiteral("Form1");

// The main window, created hidden (its load step run) when it does not exist yet.
BrowserWindow* mainWindow();
// The main window if it exists.
BrowserWindow* findMainWindow();

// Sends the main window's web view to an address, exactly as given. Creates the main window
// hidden when needed; shows nothing.
void NavigateMainWindow(const QString& address);

// Shows the main window (creating it when needed) and raises it.
void showMainWindow();

// When the user closes a side panel: the main window takes back the screen's left edge,
// unless it is maximised.
void undockMainWindow();

} // namespace velmora
