#pragma once

#include "platform/Dialogs.h"
#include "platform/Downloads.h"
#include "platform/WebView.h"

#include <QString>
#include <QStringList>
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
    // A new web view for a private window: on a profile that keeps nothing on disk, shared by
    // the private windows and dropped with the last of their views.
    virtual WebView* createPrivateView(QWidget* parent) = 0;
    // Starts what the first view needs (the profile, a page object, Chromium's helper
    // process), so that it is ready when asked for. Returns at once; the work goes on in the
    // event loop.
    virtual void warmUp() = 0;
    // The downloads of every view's pages.
    virtual std::shared_ptr<DownloadService> downloads() = 0;
    // The downloads of the private views' pages, for the engine's life: kept in no list, and
    // dropped with the last private view.
    virtual std::shared_ptr<DownloadService> privateDownloads() = 0;
    // The languages pages are checked in (the codes of spelling::languages()); none: no
    // checking. A language without its dictionary is left out.
    virtual void setSpellCheckLanguages(const QStringList& languages) = 0;
};

// What the module is given: the dialogs its views show, the address their GoHome goes to, and
// the content filter of their pages (none: nothing is filtered).
struct WebEngineSetup {
    std::shared_ptr<Dialogs> dialogs;
    QString homeAddress;
    std::shared_ptr<contentfilter::FilterState> contentFilter;
    // Where the spelling dictionaries are, and the languages to check at first.
    QString dictionariesFolder;
    QStringList spellCheckLanguages;
};

// What the module's one exported function gives (a pointer to it, by the name below): the
// version of the interfaces it was built against, which the program compares with its own
// before anything else of the module is touched, and the function that makes the engine
// (called once). The version comes first and stays first in every build.
struct WebEngineEntry {
    const char* interfaceVersion;
    WebEngine* (*create)(const WebEngineSetup& setup);
};
using WebEngineEntryFunction = const WebEngineEntry* (*)();
inline constexpr char WebEngineEntryName[] = "velmora_web_engine_entry";

} // namespace velmora
