#include "webengine/PageFilter.h"

#include "contentfilter/FilterState.h"
#include "webengine/ContentFilterInterceptor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <chrono>

namespace velmora {

namespace {

// Chromium's code for a request that an interceptor blocked.
constexpr int ErrBlockedByClient = -20;

// A world of the program's own, apart from the page's scripts and from the other scripts of
// the program.
constexpr quint32 ElementHidingWorld = QWebEngineScript::UserWorld + 7;

// How long the first navigation of a session waits for the first engine (built from the cache
// in tens of milliseconds, from the lists in a few hundred).
constexpr int FirstSheetWaitMs = 5000;

} // namespace

const QString PageFilter::ScriptName = QStringLiteral("velmora-element-hiding");

QString elementHidingScript(const QStringList& sheets, const QHash<QString, int>& sheetOfHost) {
    QJsonObject hosts;
    for (auto it = sheetOfHost.begin(); it != sheetOfHost.end(); ++it)
        hosts.insert(it.key(), it.value());
    const auto json = [](const auto& value) {
        return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
    };
    // The sheet joins the document's own as an adopted sheet, which needs no element (at
    // document creation there is none yet) and which no page's style-src forbids; a
    // document that cannot adopt sheets gets a style element as soon as it has a root.
    return QStringLiteral(
               "(function () {\n"
               "  const sheets = %1;\n"
               "  const sheet = sheets[%2[location.hostname]];\n"
               "  if (sheet === undefined || sheet === '') return;\n"
               "  try {\n"
               "    const adopted = new CSSStyleSheet();\n"
               "    adopted.replaceSync(sheet);\n"
               "    document.adoptedStyleSheets = [...document.adoptedStyleSheets, adopted];\n"
               "    return;\n"
               "  } catch (e) {}\n"
               "  const add = function () {\n"
               "    const style = document.createElement('style');\n"
               "    style.textContent = sheet;\n"
               "    document.documentElement.appendChild(style);\n"
               "  };\n"
               "  if (document.documentElement) { add(); return; }\n"
               "  const watch = new MutationObserver(function () {\n"
               "    if (!document.documentElement) return;\n"
               "    watch.disconnect();\n"
               "    add();\n"
               "  });\n"
               "  watch.observe(document, {childList: true});\n"
               "})();\n")
        .arg(json(QJsonArray::fromStringList(sheets)), json(hosts));
}

QString blockedPageHtml(const QString& address, const QString& filter) {
    return QStringLiteral("<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
                          "<title>Страница заблокирована</title><style>"
                          "body{font-family:sans-serif;margin:4em auto;max-width:40em;color:#222}"
                          "code{word-break:break-all}</style></head><body>"
                          "<h1>Страница заблокирована фильтром «%1»</h1>"
                          "<p><code>%2</code></p>"
                          "<p><a id=\"open-anyway\" href=\"%3\">Всё равно открыть</a></p>"
                          "</body></html>")
        .arg(filter.toHtmlEscaped(), address.toHtmlEscaped(),
             QString::fromUtf8(QUrl(address).toEncoded()).toHtmlEscaped());
}

PageFilter::PageFilter(QWebEnginePage* page)
    : QObject(page)
    , page_(page)
    , state_(contentFilterOf(page->profile())) {
    if (state_ != nullptr)
        connect(page, &QWebEnginePage::loadingChanged, this, &PageFilter::onLoadingChanged);
}

void PageFilter::navigating(const QUrl& url, QWebEnginePage::NavigationType type,
                            bool isMainFrame) {
    if (state_ == nullptr)
        return;
    if (isMainFrame && !blockedShown_.isEmpty()) {
        // "Всё равно открыть" on our page: this address is let through for the session. Our
        // page itself loads as data.
        if (url.adjusted(QUrl::RemoveFragment) == blockedShown_) {
            if (type == QWebEnginePage::NavigationTypeLinkClicked)
                state_->allowDocument(blockedShown_.toString(QUrl::FullyEncoded).toStdString());
        } else if (url.scheme() != u"data") {
            blockedShown_.clear();
        }
    }
    if (url.scheme() != u"http" && url.scheme() != u"https") {
        if (isMainFrame) {
            sheets_.clear();
            sheetOfHost_.clear();
            updateScript();
        }
        return;
    }
    std::shared_ptr<const contentfilter::FilterEngine> engine = state_->engine();
    // The session's first page, asked for while the first engine is still being built: the
    // page could not load before it anyway (its requests wait for it), and its sheet is known
    // only then.
    if (!engine && state_->enabled() &&
        state_->waitReady(std::chrono::milliseconds(FirstSheetWaitMs)))
        engine = state_->engine();
    const bool off = !state_->enabled() || !engine;
    if (isMainFrame || engine != sheetsEngine_) {
        sheets_.clear();
        sheetOfHost_.clear();
        sheetsEngine_ = engine;
    }
    // On a site the user let through, its frames show whole too.
    if (isMainFrame)
        siteAllowed_ = state_->siteAllowed(url.host().toStdString());
    if (off || siteAllowed_) {
        sheets_.clear();
        sheetOfHost_.clear();
        updateScript();
        return;
    }
    const QString host = url.host();
    if (sheetOfHost_.contains(host))
        return;
    const QString sheet = QString::fromStdString(
        engine->hidingStyleSheet(url.toString(QUrl::FullyEncoded).toStdString()));
    // Most hosts get the same generic sheet: it goes into the script once.
    qsizetype index = sheets_.indexOf(sheet);
    if (index < 0) {
        sheets_.append(sheet);
        index = sheets_.size() - 1;
    }
    sheetOfHost_.insert(host, static_cast<int>(index));
    updateScript();
}

void PageFilter::updateScript() {
    QWebEngineScriptCollection& scripts = page_->scripts();
    const QString source =
        sheets_.isEmpty() ? QString() : elementHidingScript(sheets_, sheetOfHost_);
    if (source == installed_)
        return;
    for (const QWebEngineScript& old : scripts.find(ScriptName))
        scripts.remove(old);
    installed_ = source;
    if (source.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(ScriptName);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setWorldId(ElementHidingWorld);
    script.setSourceCode(source);
    scripts.insert(script);
}

void PageFilter::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        info.errorCode() != ErrBlockedByClient)
        return;
    // Blocked by an interceptor: by a filter of the whole page, or by the offline switch.
    const std::shared_ptr<const contentfilter::FilterEngine> engine = state_->engine();
    if (!engine || !state_->enabled())
        return;
    const QUrl url = info.url();
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    const contentfilter::Decision decision =
        engine->match({address, address, contentfilter::RequestType::Document});
    if (!decision.block)
        return;
    blockedShown_ = url.adjusted(QUrl::RemoveFragment);
    page_->setHtml(
        blockedPageHtml(url.toString(), QString::fromStdString(std::string(decision.filter))), url);
}

} // namespace velmora
