/*
 * Lets a web page ask for its browser window to be closed. A script put into each page replaces
 * window.close() with a call through a web channel to a PageHost object, whose signal becomes
 * closeRequested. The engine's own close request leads to the same signal, so listeners need only
 * one connection.
 */
#include "platform/PageCloseHook.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <cstdio>

namespace velmora {

namespace {

// The name velmoraHost must match the one registered on the channel. Frames inside a page are left
// alone, so they cannot close the window this way.
const char CloseScript[] = R"JS(
(function () {
    if (window.top !== window) return;
    window.close = function () {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            channel.objects.velmoraHost.closeRequested();
        });
    };
})();
)JS";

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
    // A public slot, because the web channel lets scripts call those.
    void closeRequested() { Q_EMIT closeRequestedByPage(); }

Q_SIGNALS:
    void closeRequestedByPage();
};

} // namespace

PageCloseHook::PageCloseHook(QWebEnginePage* page)
    : QObject(page) {
    // The page owns the hook, the hook the channel, and the channel the host, so all go with the
    // page.
    auto* channel = new QWebChannel(this);
    auto* host = new PageHost(channel);
    channel->registerObject(QStringLiteral("velmoraHost"), host);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    QWebEngineScript closeScript;
    closeScript.setName(QStringLiteral("velmora-window-close"));
    // Runs before the page's own scripts, in their world, so that they see the replaced function.
    closeScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    closeScript.setWorldId(QWebEngineScript::MainWorld);
    closeScript.setRunsOnSubFrames(false);
    closeScript.setSourceCode(webChannelLibrary() + QString::fromUtf8(CloseScript));
    page->scripts().insert(closeScript);
    connect(host, &PageHost::closeRequestedByPage, this, &PageCloseHook::closeRequested);
    // Chromium's own close request, for a window a script opened.
    connect(page, &QWebEnginePage::windowCloseRequested, this, &PageCloseHook::closeRequested);
}

} // namespace velmora

#include "PageCloseHook.moc"
