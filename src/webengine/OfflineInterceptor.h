#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

namespace velmora {

// Blocks every network request of a page while its view is offline. Chromium asks it on its
// IO thread, so the flag is atomic.
class OfflineInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    void setOffline(bool offline) { offline_ = offline; }
    bool offline() const { return offline_; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    std::atomic<bool> offline_ = false;
};

} // namespace velmora
