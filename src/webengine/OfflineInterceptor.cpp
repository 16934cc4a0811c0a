/*
 * While offline_ is set, blocks http, https, ftp, ws and wss requests; other schemes are left
 * alone.
 */
#include "webengine/OfflineInterceptor.h"

namespace velmora {

void OfflineInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!offline_)
        return;
    const QString scheme = info.requestUrl().scheme();
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"ws" ||
        scheme == u"wss")
        info.block(true);
}

} // namespace velmora
