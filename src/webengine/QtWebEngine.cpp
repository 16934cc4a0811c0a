#include "webengine/QtWebEngine.h"

#include "platform/WebEngineInterface.h"
#include "webengine/ContentFilterInterceptor.h"
#include "webengine/QtDownloads.h"
#include "webengine/QtWebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cstdio>

namespace velmora {

namespace {

// Chromium reads its dictionaries from QTWEBENGINE_DICTIONARIES_PATH when set, else from
// beside the program (a build): an installed program names its own folder. Set before the
// first profile is made.
WebEngineSetup withDictionaries(WebEngineSetup setup) {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DICTIONARIES_PATH") &&
        !setup.dictionariesFolder.isEmpty())
        qputenv("QTWEBENGINE_DICTIONARIES_PATH", QFile::encodeName(setup.dictionariesFolder));
    else
        setup.dictionariesFolder = qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH");
    return setup;
}

} // namespace

// The downloads of each private profile in turn, relayed; a retry finds the profile of the
// moment, or none.
class PrivateDownloadService final : public DownloadService {
public:
    void follow(QtDownloadService* service) {
        current_ = service;
        connect(service, &DownloadService::offered, this, &DownloadService::offered);
        connect(service, &DownloadService::started, this, &DownloadService::started);
        connect(service, &DownloadService::pageNavigated, this, &DownloadService::pageNavigated);
    }
    void fetch(const QUrl& url, const QString& path, FetchDone done) override {
        if (current_)
            current_->fetch(url, path, std::move(done));
        else
            done(nullptr, DownloadFailure::Shutdown);
    }

private:
    QPointer<QtDownloadService> current_;
};

QtWebEngine::QtWebEngine(WebEngineSetup setup)
    : setup_(withDictionaries(std::move(setup)))
    , downloads_(std::make_shared<QtDownloadService>(persistentWebProfile()))
    , privateRelay_(std::make_shared<PrivateDownloadService>()) {
    installContentFilter(persistentWebProfile(), setup_.contentFilter);
    setSpellCheckLanguages(setup_.spellCheckLanguages);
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
        view->setAttribute(Qt::WA_DontShowOnScreen, false);
        view->setParent(parent);
        // Shown with its new window, like a view made for it.
        view->setVisible(parent != nullptr);
        return view;
    }
    return makeView(parent);
}

WebView* QtWebEngine::createPrivateView(QWidget* parent) {
    if (!private_) {
        private_ = makePrivateWebProfile();
        applySpelling(private_);
        // Private pages are filtered as the others are.
        installContentFilter(private_, setup_.contentFilter);
        privateDownloads_ = std::make_unique<QtDownloadService>(private_);
        privateRelay_->follow(privateDownloads_.get());
    }
    auto* view = new QtWebView(parent, setup_.dialogs, private_,
                               QtWebView::completeAddress(setup_.homeAddress));
    privateDownloads_->watch(view);
    ++privateViews_;
    // The view deletes its page first; the profile follows the last view.
    QObject::connect(view, &QObject::destroyed, private_.data(), [this] { privateViewGone(); });
    return view;
}

void QtWebEngine::privateViewGone() {
    if (--privateViews_ > 0)
        return;
    // Its pages are gone; the downloads' hidden page goes before the profile, which cancels
    // the downloads still running.
    Q_EMIT privateRelay_->dropped();
    privateDownloads_.reset();
    QWebEngineProfile* profile = private_.data();
    private_.clear();
    profile->deleteLater();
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
    // Shown, but not on the screen: its rendering surface is made and the software rasteriser's
    // shaders built now rather than when the first browser window is shown at the user's click.
    spare_->setAttribute(Qt::WA_DontShowOnScreen);
    spare_->show();
}

std::shared_ptr<DownloadService> QtWebEngine::downloads() {
    return downloads_;
}

std::shared_ptr<DownloadService> QtWebEngine::privateDownloads() {
    return privateRelay_;
}

void QtWebEngine::setSpellCheckLanguages(const QStringList& languages) {
    QStringList missing;
    QStringList found;
    for (const QString& code : languages) {
        if (QFileInfo(QDir(setup_.dictionariesFolder).filePath(code + QStringLiteral(".bdic")))
                .isFile())
            found.append(code);
        else
            missing.append(code);
    }
    if (!missing.isEmpty() && !std::exchange(toldMissing_, true))
        std::fprintf(stderr,
                     "velmora: no spelling dictionary for %s in %s: pages are not checked in "
                     "that language\n",
                     qUtf8Printable(missing.join(QStringLiteral(", "))),
                     qUtf8Printable(QDir::toNativeSeparators(setup_.dictionariesFolder)));
    languages_ = found;
    applySpelling(persistentWebProfile());
    if (private_)
        applySpelling(private_);
}

void QtWebEngine::applySpelling(QWebEngineProfile* profile) const {
    profile->setSpellCheckLanguages(languages_);
    profile->setSpellCheckEnabled(!languages_.isEmpty());
}

} // namespace velmora

extern "C" Q_DECL_EXPORT const velmora::WebEngineEntry* velmora_web_engine_entry() {
    static constexpr velmora::WebEngineEntry entry{
        velmora::WebEngineInterfaceVersion,
        [](const velmora::WebEngineSetup& setup) -> velmora::WebEngine* {
            return new velmora::QtWebEngine(setup);
        }};
    return &entry;
}
