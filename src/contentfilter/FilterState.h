#pragma once

// What the web view asks of the content filter, shared by the program (which builds engines
// and keeps the user's choices) and the web engine module (which asks on every request). Header
// only: the module reaches it without any symbol of the program's.

#include "contentfilter/FilterEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::contentfilter {

// Whether `host` is `site` or one of its subdomains ("news.example.com" is on "example.com").
inline bool hostIsOnSite(std::string_view host, std::string_view site) {
    if (site.empty() || host.size() < site.size())
        return false;
    if (host.size() == site.size())
        return host == site;
    return host.ends_with(site) && host[host.size() - site.size() - 1] == '.';
}

// Chromium asks on its IO thread while the UI thread changes the lists and the user's choices:
// every value the IO thread reads is replaced whole (an immutable value behind an atomic
// pointer), so a request never waits on a lock the UI thread holds.
class FilterState {
public:
    using Sites = std::vector<std::string>;

    std::shared_ptr<const FilterEngine> engine() const {
        return engine_.load(std::memory_order_acquire);
    }
    // A new engine replaces the old one at once; requests under way finish on the old one.
    void setEngine(std::shared_ptr<const FilterEngine> engine) {
        engine_.store(std::move(engine), std::memory_order_release);
        markReady();
    }

    bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
    void setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }

    // The sites where nothing is blocked, by host.
    bool siteAllowed(std::string_view host) const {
        const auto sites = allowedSites_.load(std::memory_order_acquire);
        return sites && std::any_of(sites->begin(), sites->end(), [host](const std::string& site) {
                   return hostIsOnSite(host, site);
               });
    }
    void setAllowedSites(Sites sites) {
        allowedSites_.store(std::make_shared<const Sites>(std::move(sites)),
                            std::memory_order_release);
    }

    // Pages the user chose to open although a filter blocks them, for this session.
    bool documentAllowed(std::string_view url) const {
        const auto urls = allowedDocuments_.load(std::memory_order_acquire);
        return urls && std::find(urls->begin(), urls->end(), url) != urls->end();
    }
    // UI thread only (copy and replace).
    void allowDocument(std::string url) {
        const auto old = allowedDocuments_.load(std::memory_order_acquire);
        auto urls = old ? std::make_shared<Sites>(*old) : std::make_shared<Sites>();
        urls->push_back(std::move(url));
        allowedDocuments_.store(std::move(urls), std::memory_order_release);
    }

    // The first engine of a session is built off the UI thread while Chromium starts; until
    // it is there, a request waits for it, at most `limit`. Only the build's own thread (or
    // one that gives up building) marks it ready, never while holding anything else.
    void expectEngine() {
        std::lock_guard lock(readyMutex_);
        ready_ = false;
    }
    void markReady() {
        {
            std::lock_guard lock(readyMutex_);
            ready_ = true;
        }
        readyChanged_.notify_all();
    }
    bool waitReady(std::chrono::milliseconds limit) const {
        std::unique_lock lock(readyMutex_);
        return readyChanged_.wait_for(lock, limit, [this] { return ready_; });
    }

    // Blocked requests by the page they were made for (its top-level address). UI thread only:
    // the module hands its counts over through the UI thread's event queue.
    int blockedOn(const std::string& pageUrl) const {
        const auto found = blocked_.find(pageUrl);
        return found == blocked_.end() ? 0 : found->second;
    }
    void pageStarted(const std::string& pageUrl) {
        forget();
        blocked_[pageUrl] = 0;
        notifyBlocked();
    }
    void noteBlocked(const std::string& pageUrl) {
        forget();
        ++blocked_[pageUrl];
        notifyBlocked();
    }
    // Told on the UI thread after each change of the counts.
    std::function<void()> blockedChanged;

private:
    // The counts of pages long gone are dropped now and then, so the table stays small.
    void forget() {
        if (blocked_.size() > MaxPagesCounted)
            blocked_.clear();
    }
    void notifyBlocked() {
        if (blockedChanged)
            blockedChanged();
    }

    static constexpr std::size_t MaxPagesCounted = 512;

    std::atomic<std::shared_ptr<const FilterEngine>> engine_;
    std::atomic<bool> enabled_ = true;
    std::atomic<std::shared_ptr<const Sites>> allowedSites_;
    std::atomic<std::shared_ptr<const Sites>> allowedDocuments_;
    mutable std::mutex readyMutex_;
    mutable std::condition_variable readyChanged_;
    bool ready_ = true;
    std::unordered_map<std::string, int> blocked_;
};

} // namespace velmora::contentfilter
