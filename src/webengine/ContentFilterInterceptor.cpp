/*
 * Decides for each request of a web profile whether it is blocked. A request passes through cheap
 * exits first (filtering off, other schemes, an allowed site), then waits if needed for an engine,
 * and last is matched against the filters by address, requesting page and type. The shared
 * FilterState supplies the settings and the engine, and is told about page starts and blocks
 * through queued calls. One interceptor is installed per profile as its child, which is also how
 * it is found again.
 */
#include "webengine/ContentFilterInterceptor.h"

#include "contentfilter/FilterState.h"

#include <QMetaObject>
#include <QWebEngineProfile>
#include <chrono>
#include <string>

namespace velmora {

using contentfilter::RequestType;

// Workers count as scripts and favicons as images. The switch has no default, so a value without a
// case also ends as Other.
RequestType filterRequestType(QWebEngineUrlRequestInfo::ResourceType type) {
    using R = QWebEngineUrlRequestInfo;
    switch (type) {
    case R::ResourceTypeMainFrame:
    case R::ResourceTypeNavigationPreloadMainFrame:
        return RequestType::Document;
    case R::ResourceTypeSubFrame:
    case R::ResourceTypeNavigationPreloadSubFrame:
        return RequestType::Subdocument;
    case R::ResourceTypeStylesheet:
        return RequestType::Stylesheet;
    case R::ResourceTypeScript:
    case R::ResourceTypeWorker:
    case R::ResourceTypeSharedWorker:
    case R::ResourceTypeServiceWorker:
        return RequestType::Script;
    case R::ResourceTypeImage:
    case R::ResourceTypeFavicon:
        return RequestType::Image;
    case R::ResourceTypeFontResource:
        return RequestType::Font;
    case R::ResourceTypeObject:
    case R::ResourceTypePluginResource:
        return RequestType::Object;
    case R::ResourceTypeMedia:
        return RequestType::Media;
    case R::ResourceTypeXhr:
        return RequestType::XmlHttpRequest;
    case R::ResourceTypePing:
        return RequestType::Ping;
    case R::ResourceTypeWebSocket:
        return RequestType::WebSocket;
    case R::ResourceTypeSubResource:
    case R::ResourceTypePrefetch:
    case R::ResourceTypeCspReport:
    case R::ResourceTypeUnknown:
        break;
    }
    return RequestType::Other;
}

ContentFilterInterceptor::ContentFilterInterceptor(
    std::shared_ptr<contentfilter::FilterState> state, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , state_(std::move(state)) {}

namespace {

bool filtered(const QUrl& url) {
    // QUrl keeps the scheme in lower case, so exact comparison is enough. Addresses such as data:
    // or file: are never filtered.
    const QString scheme = url.scheme();
    return scheme == u"http" || scheme == u"https" || scheme == u"ws" || scheme == u"wss";
}

} // namespace

void ContentFilterInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (!state_->enabled() || !filtered(url))
        return;
    const RequestType type = filterRequestType(info.resourceType());
    const bool page = type == RequestType::Document;
    // The page the request is made for: a top-level page is its own; Chromium's first party
    // is the top-level page of the tab.
    const QUrl top = page ? url : info.firstPartyUrl();
    const std::string topUrl = top.toString(QUrl::FullyEncoded).toStdString();
    if (page) {
        // The lambda holds its own copy of topUrl because it runs after this call has returned. It
        // is queued before the request can be blocked, so a page's start is handled ahead of the
        // blocks counted for it.
        QMetaObject::invokeMethod(
            this, [this, topUrl] { state_->pageStarted(topUrl); }, Qt::QueuedConnection);
    }
    // The exemption goes by the top-level page's host, so it also covers requests to other hosts
    // made from that page.
    if (state_->siteAllowed(top.host().toStdString()))
        return;
    std::shared_ptr<const contentfilter::FilterEngine> engine = state_->engine();
    // This holds up the calling thread for at most 15 seconds, and only while there is no engine.
    // If there is still none afterwards, the request goes through unfiltered.
    if (!engine && state_->waitReady(std::chrono::milliseconds(FirstEngineWaitMs)))
        engine = state_->engine();
    if (!engine)
        return;
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    // Only a top-level page is tested here, by its own address; other requests go on to the match.
    if (page && state_->documentAllowed(address))
        return;
    // A frame's requests are made by the frame's own page: its origin, which decides third
    // party and `domain=`; the top-level page when Chromium names none.
    const QUrl initiator = info.initiator();
    // For a frame from b.example inside a page of a.example, a script request is matched with
    // b.example as its page. An initiator without a host cannot serve for that, so the top-level
    // address is used.
    const bool byInitiator = !page && initiator.isValid() && !initiator.host().isEmpty();
    const std::string pageUrl =
        byInitiator ? initiator.toString(QUrl::FullyEncoded).toStdString() : topUrl;
    const contentfilter::Decision decision = engine->match({address, pageUrl, type});
    if (!decision.block)
        return;
    info.block(true);
    QMetaObject::invokeMethod(
        this, [this, topUrl] { state_->noteBlocked(topUrl); }, Qt::QueuedConnection);
}

void installContentFilter(QWebEngineProfile* profile,
                          std::shared_ptr<contentfilter::FilterState> state) {
    // A second call for the same profile changes nothing: the first interceptor and its state
    // stay.
    if (profile == nullptr || !state || contentFilterOf(profile) != nullptr)
        return;
    // The profile owns it, and outlives every page that sends it requests.
    auto* interceptor = new ContentFilterInterceptor(std::move(state), profile);
    profile->setUrlRequestInterceptor(interceptor);
}

// The direct-child search relies on installContentFilter making the profile the parent. The
// returned pointer is not owning: the interceptor's shared pointer keeps the state alive, so do
// not hold it beyond the profile.
contentfilter::FilterState* contentFilterOf(const QWebEngineProfile* profile) {
    if (profile == nullptr)
        return nullptr;
    const auto* interceptor =
        profile->findChild<ContentFilterInterceptor*>(QString(), Qt::FindDirectChildrenOnly);
    return interceptor ? interceptor->state().get() : nullptr;
}

} // namespace velmora
