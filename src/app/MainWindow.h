#pragma once

#include "app/BrowserWindow.h"

#include <QString>

// The main window, the hub every dialog sends its address to: the default instance of the
// browser window class, whichever class registered itself as the main window.
namespace velmora {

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
