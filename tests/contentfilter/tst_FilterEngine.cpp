/*
 * Builds filter engines from small lists written in the tests and checks what they answer: block
 * or allow for a request, the style sheet that hides elements on a page, and the counts of lines
 * used and left out. A large table drives the decisions, and each row is asked twice, of the
 * engine built from text and of one loaded from its saved form, so both must agree. Further tests
 * cover damaged or foreign caches, costly patterns, very large lists and calls from several
 * threads at once.
 */
#include "contentfilter/FilterEngine.h"
#include "support/Warnings.h"

#include <QtTest>
#include <atomic>
#include <string>
#include <thread>

using namespace velmora::contentfilter;

Q_DECLARE_METATYPE(RequestType)

namespace {

// Builds an engine from a single list, so its stats have one entry, under the name "test" that
// countsWhatItLeavesOut expects.
std::shared_ptr<const FilterEngine> engineOf(const std::string& text) {
    return FilterEngine::build({ListText{"test", text}});
}

// Turns the table's type names into request types. A name that is not in the map becomes Other
// without any error, so a misspelled type in a row asks a different question than it seems to. The
// names belong to this table: "xhr" here is the filter option xmlhttprequest.
RequestType typeNamed(const QString& name) {
    static const QHash<QString, RequestType> types{
        {QStringLiteral("document"), RequestType::Document},
        {QStringLiteral("subdocument"), RequestType::Subdocument},
        {QStringLiteral("stylesheet"), RequestType::Stylesheet},
        {QStringLiteral("script"), RequestType::Script},
        {QStringLiteral("image"), RequestType::Image},
        {QStringLiteral("font"), RequestType::Font},
        {QStringLiteral("object"), RequestType::Object},
        {QStringLiteral("xhr"), RequestType::XmlHttpRequest},
        {QStringLiteral("ping"), RequestType::Ping},
        {QStringLiteral("media"), RequestType::Media},
        {QStringLiteral("websocket"), RequestType::WebSocket},
        {QStringLiteral("other"), RequestType::Other},
    };
    return types.value(name, RequestType::Other);
}

// Sums over all lists of the engine, though engineOf gives it just one.
std::size_t skippedOf(const FilterEngine& engine) {
    std::size_t skipped = 0;
    for (const ListStats& stats : engine.stats())
        skipped += stats.skipped;
    return skipped;
}

} // namespace

class FilterEngineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { velmora::test::failOnUnexpectedWarnings(); }

    void decides_data() {
        QTest::addColumn<QString>("filters"); // lines separated by '\n'
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("decision"); // "block", "allow", or "-" (no filter matched)
        QTest::addColumn<QString>("filter");   // the filter that decided

        const QString news = QStringLiteral("https://news.example.org/story.html");
        // Adds one row. A null page means the news story above, which makes requests to other
        // sites third party by default. With decision "-" the filter has to be empty, since
        // decides compares both columns.
        auto row = [&](const char* name, const char* filters, const char* url, const char* page,
                       const char* type, const char* decision, const char* filter) {
            QTest::newRow(name) << QString::fromUtf8(filters) << QString::fromUtf8(url)
                                << (page ? QString::fromUtf8(page) : news)
                                << QString::fromLatin1(type) << QString::fromLatin1(decision)
                                << QString::fromUtf8(filter);
        };
        // Anchors, '^' and '*'.
        row("host anchor", "||ads.example.com^", "https://ads.example.com/x.js", nullptr, "script",
            "block", "||ads.example.com^");
        // The host anchor may start at any label of the host, here after "cdn.ads.".
        row("host anchor, subdomain", "||example.com^", "https://cdn.ads.example.com/x", nullptr,
            "image", "block", "||example.com^");
        // The text example.com is in this host, but it starts in the middle of the label
        // badexample.
        row("host anchor, not inside a label", "||example.com^", "https://badexample.com/x",
            nullptr, "image", "-", "");
        row("host anchor, not in the path", "||example.com^", "https://other.org/example.com/",
            nullptr, "image", "-", "");
        // If '^' matched a dot, a filter for example.com would also hit each host that merely
        // starts with that name.
        row("separator is not a dot", "||example.com^", "https://example.com.evil.org/", nullptr,
            "image", "-", "");
        // '^' also matches the end of the address, where there is no character left to compare.
        row("separator at the end", "||example.com^", "https://example.com", nullptr, "image",
            "block", "||example.com^");
        // Here the ':' before the port is the separator.
        row("separator after the port", "||example.com^", "https://example.com:8080/a", nullptr,
            "image", "block", "||example.com^");
        row("start anchor", "|https://ads.", "https://ads.example.org/", nullptr, "image", "block",
            "|https://ads.");
        // The text does occur in the query, but '|' ties it to the first character of the address.
        row("start anchor misses", "|https://ads.", "http://x.org/?u=https://ads.x", nullptr,
            "image", "-", "");
        row("end anchor", "swf|", "https://x.org/movie.swf", nullptr, "object", "block", "swf|");
        row("end anchor misses", "swf|", "https://x.org/movie.swf?x", nullptr, "object", "-", "");
        row("plain substring", "/ads/banners/", "https://news.example.org/ads/banners/1.gif",
            nullptr, "image", "block", "/ads/banners/");
        // '*' takes "/foo" and '^' takes the '?'. In the next row '^' meets the 's' of "imgs",
        // which is no separator.
        row("wildcard", "/banner*/img^", "https://x.org/banner/foo/img?x=1", nullptr, "image",
            "block", "/banner*/img^");
        row("wildcard needs the rest", "/banner*/img^", "https://x.org/banner/foo/imgs", nullptr,
            "image", "-", "");
        // Only the comparison ignores case; the filter is reported as it was written.
        row("case folded", "/BannerAds/", "https://x.org/bannerads/a.png", nullptr, "image",
            "block", "/BannerAds/");
        row("match-case", "/BannerAds/$match-case", "https://x.org/bannerads/a.png", nullptr,
            "image", "-", "");
        row("match-case matches its case", "/BannerAds/$match-case",
            "https://x.org/BannerAds/a.png", nullptr, "image", "block", "/BannerAds/$match-case");
        // The match runs up to the last character, so a lookup that expects something after the
        // '=' would miss it.
        row("token at the address's end", "&ad_type=", "https://x.org/a?b=1&ad_type=", nullptr,
            "xhr", "block", "&ad_type=");
        // Types.
        row("type option", "/track.js$script", "https://x.org/track.js", nullptr, "script", "block",
            "/track.js$script");
        row("type option, other type", "/track.js$script", "https://x.org/track.js", nullptr,
            "image", "-", "");
        // A negated type stands for the types not named, so an image is covered while a script, in
        // the next row, is not.
        row("negated type", "/pixel.$~script", "https://x.org/pixel.gif", nullptr, "image", "block",
            "/pixel.$~script");
        row("negated type misses", "/pixel.$~script", "https://x.org/pixel.js", nullptr, "script",
            "-", "");
        row("frame", "/adframe.$subdocument", "https://x.org/adframe.html", nullptr, "subdocument",
            "block", "/adframe.$subdocument");
        // One filter for each type name, and only /e fits the address. The two literals around the
        // break join into the single line /g$object.
        row("each type by name",
            "/a$stylesheet\n/b$xmlhttprequest\n/c$font\n/d$media\n/e$websocket\n/f$ping\n/"
            "g$object\n/h$other\n/i$image",
            "wss://x.org/e", nullptr, "websocket", "block", "/e$websocket");
        // A page is blocked only by a whole-host filter or by $document.
        row("document by whole host", "||tracker.example^", "https://tracker.example/",
            "https://tracker.example/", "document", "block", "||tracker.example^");
        // The pattern fits the address, yet it covers only a path, so the page itself stays open.
        // The next row shows that naming $document changes that.
        row("document not by a path filter", "/ads/*", "https://x.org/ads/page.html",
            "https://x.org/ads/page.html", "document", "-", "");
        row("document option", "||x.org/ads/$document", "https://x.org/ads/page.html",
            "https://x.org/ads/page.html", "document", "block", "||x.org/ads/$document");
        // Third party by the registrable domain.
        row("third party", "||cdn.net^$third-party", "https://a.cdn.net/x.js", "https://site.org/",
            "script", "block", "||cdn.net^$third-party");
        row("third party, same site", "/x.js$third-party", "https://static.site.org/x.js",
            "https://www.site.org/", "script", "-", "");
        // co.uk is a public suffix, so the registrable domains are example.co.uk and other.co.uk.
        // Comparing just the last two labels would wrongly make them one site.
        row("third party across co.uk", "/x.js$3p", "https://a.example.co.uk/x.js",
            "https://b.other.co.uk/", "script", "block", "/x.js$3p");
        row("first party in co.uk", "/x.js$3p", "https://a.example.co.uk/x.js",
            "https://www.example.co.uk/", "script", "-", "");
        row("first-party option", "/x.js$1p", "https://a.example.co.uk/x.js",
            "https://www.example.co.uk/", "script", "block", "/x.js$1p");
        // ~third-party asks for a first-party request, and cdn.net on site.org is not one.
        row("~third-party", "/x.js$~third-party", "https://a.cdn.net/x.js", "https://site.org/",
            "script", "-", "");
        // domain= and from=.
        row("domain", "/ad.js$domain=site.org", "https://x.net/ad.js", "https://www.site.org/",
            "script", "block", "/ad.js$domain=site.org");
        // othersite.org ends in the letters "site.org" but not at a label, so the names must be
        // compared label by label.
        row("domain, other site", "/ad.js$domain=site.org", "https://x.net/ad.js",
            "https://othersite.org/", "script", "-", "");
        // The page lies under both names; the exclusion wins over the wider site.org.
        row("domain excluded below", "/ad.js$domain=site.org|~shop.site.org", "https://x.net/ad.js",
            "https://shop.site.org/", "script", "-", "");
        // With exclusions alone the filter holds everywhere else, instead of needing a domain that
        // includes the page.
        row("only excluded domains", "/ad.js$domain=~site.org", "https://x.net/ad.js",
            "https://other.org/", "script", "block", "/ad.js$domain=~site.org");
        row("only excluded domains, excluded", "/ad.js$domain=~site.org", "https://x.net/ad.js",
            "https://a.site.org/", "script", "-", "");
        row("from", "/ad.js$from=site.org", "https://x.net/ad.js", "https://site.org/", "script",
            "block", "/ad.js$from=site.org");
        // ".*" stands for a whole public suffix, including one of two labels such as co.uk.
        row("entity", "/ad.js$domain=google.*", "https://x.net/ad.js", "https://www.google.co.uk/",
            "script", "block", "/ad.js$domain=google.*");
        // Exceptions and important.
        row("exception", "/ads/*\n@@||site.org/ads/ok", "https://site.org/ads/ok.png", nullptr,
            "image", "allow", "@@||site.org/ads/ok");
        // The exception covers scripts only, so for an image the blocking filter still decides.
        row("exception by type", "/ads/*\n@@/ads/*$script", "https://x.org/ads/a.png", nullptr,
            "image", "block", "/ads/*");
        row("important beats an exception", "/ads/*$important\n@@/ads/", "https://x.org/ads/a",
            nullptr, "image", "block", "/ads/*$important");
        // $important lifts a block above plain exceptions, as in the row before, but an exception
        // that carries it too comes out on top.
        row("important exception", "/ads/*$important\n@@/ads/$important", "https://x.org/ads/a",
            nullptr, "image", "allow", "@@/ads/$important");
        // This exception is held against the page, not the address asked for: ads.net is let
        // through because the page is under site.org. The next row has the same request on another
        // page and is blocked.
        row("document exception", "||ads.net^\n@@||site.org^$document", "https://ads.net/x.js",
            "https://www.site.org/", "script", "allow", "@@||site.org^$document");
        row("document exception elsewhere", "||ads.net^\n@@||site.org^$document",
            "https://ads.net/x.js", "https://other.org/", "script", "block", "||ads.net^");
        // Nothing would have blocked the request, so there is nothing to allow, and the exception
        // is not reported.
        row("exception alone decides nothing", "@@||site.org^", "https://site.org/", nullptr,
            "image", "-", "");
        // badfilter.
        row("badfilter", "||ads.net^$script\n||ads.net^$script,badfilter", "https://ads.net/a.js",
            nullptr, "script", "-", "");
        // badfilter cancels the filter with the same pattern and options. The one without $script
        // is a different filter and stays.
        row("badfilter leaves others", "||ads.net^\n||ads.net^$script,badfilter",
            "https://ads.net/a.js", nullptr, "script", "block", "||ads.net^");
        // Regex.
        row("regex", "/banner[0-9]+\\.gif/", "https://x.org/banner42.gif", nullptr, "image",
            "block", "/banner[0-9]+\\.gif/");
        // The digits are required: "bannerx" has none after "banner".
        row("regex misses", "/banner[0-9]+\\.gif/", "https://x.org/bannerx.gif", nullptr, "image",
            "-", "");
        // The options start only after the slash that closes the regex, so the comma in {8,}
        // separates nothing. The host's ten letters satisfy the minimum of eight.
        row("regex with options", "/^https?:\\/\\/[a-z]{8,}\\.xyz\\//$script,third-party",
            "https://abcdefghij.xyz/a", "https://site.org/", "script", "block",
            "/^https?:\\/\\/[a-z]{8,}\\.xyz\\//$script,third-party");
        // This '$' is the regex's own end mark. Taken as the start of options, it would cut the
        // expression in two.
        row("regex with a $ inside", "/\\.gif$/", "https://x.org/a.gif", nullptr, "image", "block",
            "/\\.gif$/");
        // Unknown options and scriptlets never apply half.
        row("unknown option", "||ads.net^$redirect=noopjs", "https://ads.net/a.js", nullptr,
            "script", "-", "");
        // Without $popup this whole-host filter would block the page, as "document by whole host"
        // shows, so the option must not simply be dropped.
        row("popup only", "||ads.net^$popup", "https://ads.net/", nullptr, "document", "-", "");
        // Addresses carry the host in its xn-- form, so the filter's host has to be converted for
        // matching, while the reported text keeps the original letters.
        row("international host", "||пример.рф^", "https://xn--e1afmkfd.xn--p1ai/ad.js", nullptr,
            "script", "block", "||пример.рф^");
    }

    void decides() {
        QFETCH(QString, filters);
        QFETCH(QString, url);
        QFETCH(QString, page);
        QFETCH(QString, type);
        QFETCH(QString, decision);
        QFETCH(QString, filter);
        const auto engine = engineOf(filters.toStdString());
        const std::string address = url.toStdString();
        const std::string pageAddress = page.toStdString();
        // A document is its own page, so the page column has no effect in rows of that type.
        const Request request{address, type == QLatin1String("document") ? address : pageAddress,
                              typeNamed(type)};
        const Decision got = engine->match(request);
        // The empty filter is tested first because block is false both for an allowed request and
        // for one that no filter matched.
        const QString gotDecision = got.filter.empty() ? QStringLiteral("-")
                                    : got.block        ? QStringLiteral("block")
                                                       : QStringLiteral("allow");
        QCOMPARE(gotDecision, decision);
        QCOMPARE(QString::fromUtf8(got.filter.data(), qsizetype(got.filter.size())), filter);

        // The engine from its compiled form decides alike.
        std::string error;
        const auto loaded = FilterEngine::load(engine->save("k"), "k", &error);
        QVERIFY2(loaded, error.c_str());
        const Decision again = loaded->match(request);
        // Both fields are compared, so a saved form that kept the decision but lost the filter's
        // text would fail here.
        QCOMPARE(again.block, got.block);
        QCOMPARE(again.filter, got.filter);
    }

    // Each line lands in one count or in none. ||a.net^ and @@||d.net^ are the 2 network filters
    // and example.org##.ad the 1 hiding rule. The 8 skipped are the unknown option, csp, the #?#
    // rule, +js, the #$# rule, the :has selector, the one with braces and the broken regex /[/.
    // The comment and the header line are not counted at all.
    void countsWhatItLeavesOut() {
        const auto engine = engineOf("! comment\n[Adblock Plus 2.0]\n||a.net^\n"
                                     "||b.net^$unknown-option\n||c.net^$csp=script-src\n"
                                     "example.org##.ad\nexample.org#?#div:has-text(Ad)\n"
                                     "##+js(aopr, x)\n#$#abort-on-property-read x\n"
                                     "##div:has(> .ad)\n##.a { color: red }\n@@||d.net^\n"
                                     "/[/\n");
        QCOMPARE(engine->stats().size(), std::size_t(1));
        const ListStats& stats = engine->stats().front();
        QCOMPARE(stats.name, std::string("test"));
        QCOMPARE(stats.networkFilters, std::size_t(2));
        QCOMPARE(stats.hidingRules, std::size_t(1));
        QCOMPARE(stats.skipped, std::size_t(8));
    }

    void tellsAListFromOtherAnswers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why"); // empty: a list
        QTest::newRow("list") << QByteArray("[Adblock Plus 2.0]\n! Title: x\n||ads.net^\n")
                              << QString();
        // A byte order mark before the first rule and CR LF at its end must not hide the fact that
        // this is a list.
        QTest::newRow("hiding rules only") << QByteArray("\xEF\xBB\xBF##.ad\r\n") << QString();
        QTest::newRow("html page")
            << QByteArray("\n<!DOCTYPE html><html><body>502 Bad Gateway</body></html>")
            << QStringLiteral("страница HTML");
        // The length is given because the literal contains zero bytes, at which QByteArray would
        // otherwise stop.
        QTest::newRow("binary") << QByteArray("\x1f\x8b\x08\x00\x00", 5)
                                << QStringLiteral("двоичный файл");
        // White space alone counts as empty, which is a different answer from a text that has
        // comments but no filters.
        QTest::newRow("empty") << QByteArray(" \r\n") << QStringLiteral("пуст");
        QTest::newRow("comments only")
            << QByteArray("! Title: x\n! Expires: 4 days\n") << QStringLiteral("ни одного фильтра");
    }

    void tellsAListFromOtherAnswers() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        const std::string got = FilterEngine::notAFilterList(text.toStdString());
        // A list gives exactly an empty string. For the rest only a part of the message is
        // required, so its wording can grow around these words.
        if (why.isEmpty())
            QCOMPARE(QString::fromStdString(got), QString());
        else
            QVERIFY2(QString::fromStdString(got).contains(why), got.c_str());
    }

    // One list mixes rules for all sites, rules tied to or kept off a domain, #@# exceptions with
    // and without a domain, and the two page options elemhide and generichide. Each check below
    // asks what remains for one page.
    void hidingStyleSheet() {
        const auto engine = engineOf("##.ad-generic\n##.ad--728x90\n"
                                     "news.example.org##.ad-news\n"
                                     "~shop.example.org##.ad-except-shop\n"
                                     "example.org,~blog.example.org##.ad-site\n"
                                     "shop.example.org#@#.ad-generic\n#@#.ad--728x90\n"
                                     "@@||quiet.example.org^$elemhide\n"
                                     "@@||plain.example.org^$generichide\n");
        auto sheet = [&](const char* url) { return engine->hidingStyleSheet(url); };
        // Tells whether a selector stands in the sheet as a whole. A hit counts only if a comma, a
        // space or the end of the text follows, so ".ad" would not be found inside ".ad-site";
        // after a false hit the search goes on one character further.
        auto hides = [&](const char* url, const char* selector) {
            const std::string css = sheet(url);
            const std::string_view s(selector);
            for (std::size_t at = css.find(s); at != std::string::npos; at = css.find(s, at + 1)) {
                const char after = at + s.size() < css.size() ? css[at + s.size()] : ' ';
                if (after == ',' || after == ' ')
                    return true;
            }
            return false;
        };
        const char* news = "https://news.example.org/story";
        QVERIFY(sheet(news).ends_with(" { display: none !important }\n"));
        QVERIFY(hides(news, ".ad-generic"));
        // The exception #@#.ad--728x90 names no domain, so it cancels the rule on all pages.
        QVERIFY(!hides(news, ".ad--728x90"));
        QVERIFY(hides(news, ".ad-news"));
        // A rule with only an excluded domain acts as a general one elsewhere.
        QVERIFY(hides(news, ".ad-except-shop"));
        QVERIFY(hides(news, ".ad-site"));
        QVERIFY(!hides("https://blog.example.org/", ".ad-site"));
        QVERIFY(!hides("https://other.org/", ".ad-news"));
        // The exception for shop.example.org removes this one selector there, while .ad-site,
        // checked below, still applies.
        QVERIFY(!hides("https://shop.example.org/", ".ad-generic"));
        QVERIFY(!hides("https://shop.example.org/", ".ad-except-shop"));
        QVERIFY(hides("https://shop.example.org/", ".ad-site"));
        // $elemhide switches hiding off for the page entirely, so not even an empty block is
        // returned.
        QCOMPARE(sheet("https://quiet.example.org/"), std::string());
        // $generichide drops only the rules without a domain. .ad-site is tied to example.org and
        // therefore stays.
        QVERIFY(!hides("https://plain.example.org/", ".ad-generic"));
        QVERIFY(hides("https://plain.example.org/", ".ad-site"));
        // An engine without hiding rules gives no sheet rather than a block with no selectors.
        QCOMPARE(engineOf("||a.net^")->hidingStyleSheet(news), std::string());

        // The same from the compiled form.
        const auto loaded = FilterEngine::load(engine->save("k"), "k", nullptr);
        QVERIFY(loaded);
        // One ordinary page, one with exceptions and one with $generichide, so the saved form must
        // carry all three kinds of rule.
        for (const char* url : {news, "https://shop.example.org/", "https://plain.example.org/"})
            QCOMPARE(loaded->hidingStyleSheet(url), engine->hidingStyleSheet(url));
    }

    // 1200 selectors must not end up in one block. The opening braces give the number of blocks,
    // since the selectors contain none; the last two checks make sure that the first and the last
    // selector are both there.
    void longSheetsComeInBlocks() {
        std::string list;
        for (int i = 0; i < 1200; ++i)
            list += "##.ad-" + std::to_string(i) + "\n";
        const std::string sheet = engineOf(list)->hidingStyleSheet("https://x.org/");
        std::size_t blocks = 0;
        for (std::size_t at = sheet.find('{'); at != std::string::npos;
             at = sheet.find('{', at + 1))
            ++blocks;
        QVERIFY(blocks >= 2);
        QVERIFY(sheet.find(".ad-0, ") != std::string::npos);
        QVERIFY(sheet.find(".ad-1199 {") != std::string::npos);
    }

    // A saved engine loads only under the key it was saved with, and a refusal has to say why. The
    // first load proves that the bytes are good, so each later refusal is due to the one thing
    // changed.
    void cacheIsCheckedWhenRead() {
        const auto engine = engineOf("||ads.net^\n/banner/*$image,domain=site.org\n"
                                     "/ad[0-9]+/\n##.ad\nsite.org##.box\n");
        const std::string bytes = engine->save("lists-1 velmora-1.0");
        std::string error;
        QVERIFY(FilterEngine::load(bytes, "lists-1 velmora-1.0", &error));

        QVERIFY(!FilterEngine::load(bytes, "lists-2 velmora-1.0", &error));
        QVERIFY2(error.find("других списков") != std::string::npos, error.c_str());
        QVERIFY(!FilterEngine::load("<html>Not found</html>", "k", &error));
        QVERIFY2(error.find("не скомпилированный кэш") != std::string::npos, error.c_str());
        QVERIFY(!FilterEngine::load({}, "k", &error));

        // Byte 8 belongs to the format version. The message must name the version, so that a cache
        // in another format is not reported as mere damage.
        std::string otherVersion = bytes;
        otherVersion[8] = char(otherVersion[8] + 1);
        QVERIFY(!FilterEngine::load(otherVersion, "lists-1 velmora-1.0", &error));
        QVERIFY2(error.find("версии формата") != std::string::npos, error.c_str());

        // Cut anywhere, or one byte changed anywhere: refused with a reason, never trusted.
        const std::size_t step = std::max<std::size_t>(1, bytes.size() / 997);
        // Starts with an empty cache and stops short of the full size, which would load. The step
        // is 1 below 1994 bytes and grows with the cache, so the number of loads stays under two
        // thousand.
        for (std::size_t size = 0; size < bytes.size(); size += step) {
            // Cleared on each turn, or a message from the turn before would satisfy the check for
            // a reason.
            error.clear();
            QVERIFY(!FilterEngine::load(std::string_view(bytes).substr(0, size),
                                        "lists-1 velmora-1.0", &error));
            QVERIFY(!error.empty());
        }
        for (std::size_t at = 0; at < bytes.size(); at += step) {
            std::string changed = bytes;
            // Flipping one bit always changes the byte, and it can turn a letter into its other
            // case, so the damaged text may still look like a valid filter.
            changed[at] = char(changed[at] ^ 0x20);
            error.clear();
            QVERIFY(!FilterEngine::load(changed, "lists-1 velmora-1.0", &error));
            QVERIFY(!error.empty());
        }
        // Bytes after the end are refused as well, even though everything before them is intact.
        QVERIFY(!FilterEngine::load(bytes + "x", "lists-1 velmora-1.0", &error));
    }

    void pathologicalRegexIsBounded() {
        // A backtracking engine takes for ever on these; RE2 answers in linear time, and a
        // regex too large for its memory limit is left out and counted.
        const auto engine =
            engineOf("/(a+)+$/\n/x\\.org\\/(a|aa)+b$/\n/((((a{100}){100}){100}){100})/\n");
        // The nested repeats of the third regex multiply to 100 * 100 * 100 * 100 = 100,000,000
        // copies, so it is the one left out. The first two stay in use and are put to work below.
        QCOMPARE(skippedOf(*engine), std::size_t(1));
        // The closing '!' spoils both regexes at the very last character, after 100,000 letters
        // that can be split up in countless ways.
        const std::string url = "https://x.org/" + std::string(100000, 'a') + "!";
        QVERIFY(!engine->match({url, url, RequestType::Image}).block);
        // The ending 'b' lets the second regex match, which shows that the refusal above was an
        // answer and not a search given up.
        const std::string long2 = "https://x.org/" + std::string(50000, 'a') + "b";
        QVERIFY(engine->match({long2, long2, RequestType::Image}).block);
        // A pattern of many stars against a long address: quadratic at worst, never more.
        const auto stars = engineOf("/a*a*a*a*a*a*a*a*a*a*b\n");
        // This filter starts with a slash but ends in 'b', so it is a wildcard pattern and not a
        // regex. The address has no 'b', so the stars can never be satisfied.
        QVERIFY(!stars->match({url, url, RequestType::Image}).block);
    }

    void hugeLinesAndLists() {
        // A line of 1 MB is left out; the lines around it are read.
        std::string list = "||before.net^\n/" + std::string(1 << 20, 'x') + "\n||after.net^\n";
        auto engine = engineOf(list);
        QCOMPARE(skippedOf(*engine), std::size_t(1));
        // after.net stands behind the huge line, so a match proves that reading went on past it.
        QVERIFY(engine->match({"https://after.net/", "https://a.org/", RequestType::Image}).block);

        // A million lines: every one in use, and one request still finds its filter among them.
        list.clear();
        list.reserve(30 << 20);
        for (int i = 0; i < 1000000; ++i)
            list += "||host" + std::to_string(i) + ".example^$third-party\n";
        engine = engineOf(list);
        // No line may be dropped for the sake of size: the count must be the full million.
        QCOMPARE(engine->stats().front().networkFilters, std::size_t(1000000));
        const Decision decision =
            engine->match({"https://host765432.example/x", "https://a.org/", RequestType::Script});
        QVERIFY(decision.block);
        // The exact text is compared because a million filters differ only in their number, and a
        // block by a neighbour would otherwise pass.
        QCOMPARE(decision.filter, std::string_view("||host765432.example^$third-party"));
        // The numbers end at 999999, so this host is in no filter, although it begins like
        // host100000.
        QVERIFY(
            !engine->match({"https://host1000000.example/", "https://a.org/", RequestType::Script})
                 .block);
        // 200 MiB for a million filters leaves about 210 bytes for each, with the index and the
        // text included in whatever memoryBytes counts.
        QVERIFY(engine->memoryBytes() < std::size_t(200) << 20);
    }

    // Four threads put 2000 rounds of three questions to one engine, 24,000 in all, with no lock
    // around it. match must therefore be callable from several threads at a time on the same
    // object.
    void manyThreadsAskAtOnce() {
        const auto engine = engineOf("||ads.net^\n/banner/\n@@||ads.net/ok^\n"
                                     "/x.js$third-party,domain=site.org\n");
        // Wrong answers are counted, since a QTest check in a thread would return only from that
        // thread's lambda.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    // A new address on each round, so the answer cannot simply be the one given to
                    // the round before.
                    const std::string url = "https://ads.net/" + std::to_string(i);
                    if (!engine->match({url, "https://site.org/", RequestType::Image}).block)
                        ++wrong;
                    // The exception's '^' matches the slash after "ok", so it wins over ||ads.net^
                    // here.
                    if (engine
                            ->match(
                                {"https://ads.net/ok/", "https://site.org/", RequestType::Image})
                            .block)
                        ++wrong;
                    // Brings the party and domain options into play: c.com is third party on
                    // site.org, and site.org is the domain the filter names.
                    if (!engine
                             ->match(
                                 {"https://c.com/x.js", "https://site.org/", RequestType::Script})
                             .block)
                        ++wrong;
                }
            });
        }
        // All threads are joined before the count is read; a std::thread destroyed while still
        // joinable would end the program.
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(FilterEngineTest)
#include "tst_FilterEngine.moc"
