#pragma once

#include <QObject>

class QWebEnginePage;

namespace velmora {

// Catches a page's window.close(): Chromium ignores it in a window that a script did not open
// and tells nobody. A small stand-in replaces window.close in the page's world and wakes a
// script in a world of the program's own, which reaches the host through the web channel;
// page scripts see neither the channel nor the host object. Owned by the page it watches.
class PageCloseHook final : public QObject {
    Q_OBJECT
public:
    explicit PageCloseHook(QWebEnginePage* page);

Q_SIGNALS:
    // The page called window.close().
    void closeRequested();
};

} // namespace velmora
