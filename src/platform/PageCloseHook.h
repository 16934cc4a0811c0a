#pragma once

#include <QObject>

class QWebEnginePage;

namespace velmora {

// Catches a page's window.close(): Chromium ignores it in a window that a script did not open
// and tells nobody, so a script of ours replaces window.close and reaches the host through
// the web channel. Owned by the page it watches.
class PageCloseHook final : public QObject {
    Q_OBJECT
public:
    explicit PageCloseHook(QWebEnginePage* page);

Q_SIGNALS:
    // The page called window.close().
    void closeRequested();
};

} // namespace velmora
