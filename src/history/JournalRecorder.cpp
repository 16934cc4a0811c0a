/*
 * Hooks window creation so that a browser window that is not private adds the location of each
 * completed navigation to the journal; the window itself is the connection's context, so both end
 * together.
 */
#include "history/JournalRecorder.h"

#include "app/BrowserWindow.h"
#include "app/WindowRegistry.h"
#include "history/JournalFile.h"

namespace velmora {

void recordNavigationsInJournal(WindowRegistry& windows) {
    windows.setCreationListener(QStringLiteral("journal"), [](Window* window) {
        auto* browser = qobject_cast<BrowserWindow*>(window);
        if (browser != nullptr && !browser->isPrivate())
            QObject::connect(browser, &BrowserWindow::NavigationCompleted, browser,
                             [](const QString& location) { appendJournalLine(location); });
    });
}

} // namespace velmora
