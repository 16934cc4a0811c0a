#pragma once

#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "support/FakeWebView.h"

namespace velmora::test {

// A stand-in main window for tests of windows that send it somewhere: a browser window with
// a fake web view. registerAsMainWindow() makes it the program's main window.
class FakeBrowserWindow final : public BrowserWindow {
    Q_OBJECT
public:
    FakeBrowserWindow()
        : view_(new FakeWebView(this)) {}

    FakeWebView* webView() const override { return view_; }

    static void registerAsMainWindow() { registry().registerMainWindow<FakeBrowserWindow>(); }

private:
    FakeWebView* view_;
};

} // namespace velmora::test
