#pragma once

#include "platform/Dialogs.h"
#include "platform/Downloads.h"
#include "platform/WebView.h"

#include <QString>
#include <memory>

class QWidget;

namespace velmora {

namespace contentfilter {
class FilterState;
}

// The web engine behind every web view: Qt WebEngine (Chromium), in a module of its own that
// the program loads once its first window is on screen, so that the window does not wait for
// Chromium's libraries. Further profile-level services of the engine join as members here.
class WebEngine {
public:
    virtual ~WebEngine() = default;

    // A new web view for a browser window.
    virtual WebView* createView(QWidget* parent) = 0;
    // Starts what the first view needs (the profile, a page object, Chromium's helper
    // process), so that it is ready when asked for. Returns at once; the work goes on in the
    // event loop.
    virtual void warmUp() = 0;
    // The downloads of every view's pages.
    virtual std::shared_ptr<DownloadService> downloads() = 0;
};

// What the module is given: the dialogs its views show, the address their GoHome goes to, and
// the content filter of their pages (none: nothing is filtered).
struct WebEngineSetup {
    std::shared_ptr<Dialogs> dialogs;
    QString homeAddress;
    std::shared_ptr<contentfilter::FilterState> contentFilter;
};

// The module's one exported function, by this name: makes the engine. Called once.
using WebEngineEntry = WebEngine* (*)(const WebEngineSetup& setup);
inline constexpr char WebEngineEntryName[] = "velmora_create_web_engine";

} // namespace velmora
