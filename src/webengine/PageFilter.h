#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <memory>

class QWebEngineLoadingInfo;

namespace velmora {

namespace contentfilter {
class FilterEngine;
class FilterState;
} // namespace contentfilter

// The script that hides a page's advertising boxes: for each host the page or its frames were
// sent to, the engine's style sheet for it; the script, run at document creation in every frame
// and in a world of its own, applies the sheet of its frame's host.
QString elementHidingScript(const QStringList& sheets, const QHash<QString, int>& sheetOfHost);

// Our page for an address that a `document` filter blocks, with a link that opens it anyway.
QString blockedPageHtml(const QString& address, const QString& filter);

// The content filter's side of one page: the element-hiding script kept up to date with the
// hosts the page goes to, and our own page in place of Chromium's error page when a filter
// blocks the whole page. Asks the content filter of the page's profile, when it has one.
class PageFilter final : public QObject {
public:
    explicit PageFilter(QWebEnginePage* page);

    // Before the page or one of its frames goes to `url` (acceptNavigationRequest).
    void navigating(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);

    // Whether our page for a blocked address stands at `url` (a failed load that is no
    // navigation error).
    bool showsBlockedPage(const QUrl& url) const {
        return !blockedShown_.isEmpty() && url.adjusted(QUrl::RemoveFragment) == blockedShown_;
    }

    // The name of the page's element-hiding script.
    static const QString ScriptName;

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void updateScript();

    QWebEnginePage* page_;
    contentfilter::FilterState* state_;
    // The sheets of the hosts of the page's current top-level navigation.
    std::shared_ptr<const contentfilter::FilterEngine> sheetsEngine_;
    QStringList sheets_;
    QHash<QString, int> sheetOfHost_;
    QString installed_;
    bool siteAllowed_ = false;
    // The address our blocked page stands for, while it is shown.
    QUrl blockedShown_;
};

} // namespace velmora
