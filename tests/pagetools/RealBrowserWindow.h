#pragma once

#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "webengine/QtWebView.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace velmora::test {

// A main window with the real web view on a profile of the test's own (kept in memory).
class RealBrowserWindow final : public BrowserWindow {
public:
    explicit RealBrowserWindow(QWebEngineProfile* profile)
        : view_(new QtWebView(this, services().dialogs, profile, QUrl())) {
        resize(800, 600);
        view_->setGeometry(0, 0, 800, 600);
    }

    QtWebView* webView() const override { return view_; }

    static void registerAsMainWindow(QWebEngineProfile* profile) {
        registry().registerMainWindow<RealBrowserWindow>(
            [profile] { return std::make_unique<RealBrowserWindow>(profile); });
    }

    // Loads the address and waits for the end of the load.
    bool loadPage(const QString& address) {
        QSignalSpy finished(view_->engineView()->page(), &QWebEnginePage::loadFinished);
        view_->Navigate(address);
        return finished.wait(10000);
    }

private:
    QtWebView* view_;
};

} // namespace velmora::test
