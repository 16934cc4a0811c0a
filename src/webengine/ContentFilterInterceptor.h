#pragma once

#include "contentfilter/FilterEngine.h"

#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>

class QWebEngineProfile;

namespace velmora {

namespace contentfilter {
class FilterState;
}

// What the filters call a request of Chromium's kind.
contentfilter::RequestType filterRequestType(QWebEngineUrlRequestInfo::ResourceType type);

// The profile's content filter: every request of every page of the profile is decided by the
// engine in use. Chromium asks on its IO thread; the engine is read through an atomic pointer
// and the counts of blocked requests go to the UI thread through its event queue.
class ContentFilterInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    ContentFilterInterceptor(std::shared_ptr<contentfilter::FilterState> state, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    const std::shared_ptr<contentfilter::FilterState>& state() const { return state_; }

    // How long the session's first requests wait for the first engine.
    static constexpr int FirstEngineWaitMs = 15000;

private:
    std::shared_ptr<contentfilter::FilterState> state_;
};

// Puts the content filter on a profile: its requests go through the filter, and its pages
// (VelmoraPage) hide advertising boxes. One call for each profile; the state may be shared.
void installContentFilter(QWebEngineProfile* profile,
                          std::shared_ptr<contentfilter::FilterState> state);

// The content filter of a profile; null when none is installed.
contentfilter::FilterState* contentFilterOf(const QWebEngineProfile* profile);

} // namespace velmora
