#include "webengine/QtWebEngine.h"

#include "webengine/ContentFilterInterceptor.h"
#include "webengine/QtDownloads.h"
#include "webengine/QtWebView.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace velmora {

QtWebEngine::QtWebEngine(WebEngineSetup setup)
    : setup_(std::move(setup))
    , downloads_(std::make_shared<QtDownloadService>(persistentWebProfile())) {
    installContentFilter(persistentWebProfile(), setup_.contentFilter);
}

QtWebEngine::~QtWebEngine() {
    delete spare_.data();
}

QtWebView* QtWebEngine::makeView(QWidget* parent) {
    auto* view = new QtWebView(parent, setup_.dialogs, persistentWebProfile(),
                               QtWebView::completeAddress(setup_.homeAddress));
    downloads_->watch(view);
    return view;
}

WebView* QtWebEngine::createView(QWidget* parent) {
    if (QtWebView* view = spare_.data()) {
        spare_.clear();
        view->setParent(parent);
        return view;
    }
    return makeView(parent);
}

void QtWebEngine::warmUp() {
    if (spare_)
        return;
    // A window of its own until given out; it goes before the profile when the program ends.
    spare_ = makeView(nullptr);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, spare_.data(),
                     [spare = spare_] { delete spare.data(); });
    // Any script makes the page start its document, and so Chromium's renderer process; the
    // view's history stays empty.
    spare_->engineView()->page()->runJavaScript(QStringLiteral("0"),
                                                QWebEngineScript::ApplicationWorld);
}

std::shared_ptr<DownloadService> QtWebEngine::downloads() {
    return downloads_;
}

} // namespace velmora

extern "C" Q_DECL_EXPORT velmora::WebEngine*
velmora_create_web_engine(const velmora::WebEngineSetup& setup) {
    return new velmora::QtWebEngine(setup);
}
