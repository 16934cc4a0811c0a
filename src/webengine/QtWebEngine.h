#pragma once

#include "platform/WebEngine.h"

#include <QPointer>

namespace velmora {

class QtDownloadService;
class QtWebView;

// The web engine on Qt WebEngine: views on the program's persistent profile. Warming up makes
// the first view ahead of time, hidden, so that Chromium and its renderer are running when a
// browser window asks for it.
class QtWebEngine final : public WebEngine {
public:
    explicit QtWebEngine(WebEngineSetup setup);
    ~QtWebEngine() override;

    WebView* createView(QWidget* parent) override;
    void warmUp() override;
    std::shared_ptr<DownloadService> downloads() override;

private:
    QtWebView* makeView(QWidget* parent);

    WebEngineSetup setup_;
    std::shared_ptr<QtDownloadService> downloads_;
    // The view made by warmUp(), until it is given out.
    QPointer<QtWebView> spare_;
};

} // namespace velmora
