#pragma once

#include "app/Window.h"
#include "platform/WebView.h"

#include <QString>

namespace velmora {

// A browser window as the rest of the program sees it: a window with a web view, which says
// when a navigation has completed. The folder that holds the browser window implements it;
// its default instance is the main window (WindowRegistry::registerMainWindow).
class BrowserWindow : public Window {
    Q_OBJECT
public:
    using Window::Window;

    virtual WebView* webView() const = 0;
    // A private window: what it shows is kept nowhere (journal, session, suggestions).
    virtual bool isPrivate() const { return false; }

Q_SIGNALS:
    // A navigation of this window's web view has completed; `location` is the address as the
    // window shows and records it (sign-in passwords hidden).
    void NavigationCompleted(const QString& location);
};

} // namespace velmora
