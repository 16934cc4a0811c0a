#include "webengine/PageCloseHook.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <cstdio>

namespace velmora {

namespace {

// In the page's own world: a stand-in for window.close that only says, by a DOM event, that
// the page asked to close. The page sees nothing else of the program.
const char PageWorldScript[] = R"JS(
(function () {
    if (window.top !== window) return;
    window.close = function () {
        document.dispatchEvent(new CustomEvent('velmora-close-request'));
    };
})();
)JS";

// In a world of the program's own, which page scripts cannot reach: the web channel to the
// host, woken by the stand-in's event.
const char HostWorldScript[] = R"JS(
(function () {
    if (window.top !== window) return;
    var host = null;
    var asking = false;
    new QWebChannel(qt.webChannelTransport, function (channel) {
        host = channel.objects.velmoraHost;
    });
    // One request at a time: the answer comes once the close question has been answered.
    document.addEventListener('velmora-close-request', function () {
        if (!host || asking) return;
        asking = true;
        host.closeRequested(function () { asking = false; });
    });
})();
)JS";

QWebEngineScript script(const QString& name, quint32 world, const QString& source) {
    QWebEngineScript result;
    result.setName(name);
    result.setInjectionPoint(QWebEngineScript::DocumentCreation);
    result.setWorldId(world);
    result.setRunsOnSubFrames(false);
    result.setSourceCode(source);
    return result;
}

QString webChannelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Without it a page's window.close() cannot reach the browser window.
        std::fprintf(stderr, "velmora: Qt WebChannel's qwebchannel.js is missing: %s\n",
                     qUtf8Printable(file.errorString()));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The object a page reaches through the web channel.
class PageHost final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    void closeRequested() { Q_EMIT closeRequestedByPage(); }

Q_SIGNALS:
    void closeRequestedByPage();
};

} // namespace

PageCloseHook::PageCloseHook(QWebEnginePage* page)
    : QObject(page) {
    auto* channel = new QWebChannel(this);
    auto* host = new PageHost(channel);
    channel->registerObject(QStringLiteral("velmoraHost"), host);
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    page->scripts().insert(script(QStringLiteral("velmora-window-close"),
                                  QWebEngineScript::MainWorld, QString::fromUtf8(PageWorldScript)));
    page->scripts().insert(script(QStringLiteral("velmora-close-host"),
                                  QWebEngineScript::ApplicationWorld,
                                  webChannelLibrary() + QString::fromUtf8(HostWorldScript)));
    connect(host, &PageHost::closeRequestedByPage, this, &PageCloseHook::closeRequested);
    // Chromium's own close request, for a window a script opened.
    connect(page, &QWebEnginePage::windowCloseRequested, this, &PageCloseHook::closeRequested);
}

} // namespace velmora

#include "PageCloseHook.moc"
