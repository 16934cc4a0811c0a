/*
 * Loads pages from a loopback server through a filtered Qt WebEngine profile and checks two sides
 * of the result: which paths the server was asked for, and how the elements are displayed in the
 * page. The tests share one server, one filter state and one profile, and run in the order they
 * are declared. Each load goes through open(), which waits for page and frame, and ends in
 * close(). A test therefore clears the server's log before its load and puts back what it changed
 * in the state.
 */
#include "contentfilter/FilterEngine.h"
#include "contentfilter/FilterState.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/ContentFilterInterceptor.h"
#include "webengine/PageFilter.h"
#include "webengine/QtWebView.h"
#include "webengine/VelmoraPage.h"

#include <QWebEngineProfile>
#include <QWebEngineView>
#include <chrono>
#include <thread>

using namespace velmora;
using velmora::contentfilter::FilterEngine;
using velmora::contentfilter::FilterState;
using velmora::test::LoopbackHttpServer;
using velmora::test::waitUntil;

namespace {

// A news page built from EasyList's own examples: three advertising requests, two advertising
// boxes, and a frame with a box of its own, around a story with its picture.
const QByteArray NewsPage = R"(<!DOCTYPE html><html><head><title>news</title></head><body>
<div id="ad_banner">advertising</div>
<div class="ad--728x90">advertising</div>
<p id="story">The story<img src="/story.png"></p>
<img src="/ads/banners/top.png"><img src="/banner_ads/side.png"><img src="/pixel.gif?uid=7">
<iframe id="frame" src="/frame"></iframe>
</body></html>)";
// Comes from the same origin as the news page, so a script of the outer page may reach into the
// frame's contentDocument.
const QByteArray FramePage = R"(<!DOCTYPE html><html><body>
<div class="ad--728x90">advertising in a frame</div><p id="text">frame text</p>
<img src="/ads/banners/frame.png"></body></html>)";

// The first three rules block requests by a part of their address, so "/pixel.gif?" catches
// /pixel.gif?uid=7. The two with "##" hide elements by the CSS selector after it: "###ad_banner"
// is "##" and "#ad_banner". The last one blocks only an address opened as a page of its own.
const std::string Rules = "[Adblock Plus 2.0]\n"
                          "! Title: test\n"
                          "/ads/banners/\n"
                          "/banner_ads/\n"
                          "/pixel.gif?\n"
                          "###ad_banner\n"
                          "##.ad--728x90\n"
                          "/blocked-page$document\n";

// The news page asks for /pixel.gif?uid=7, but the checks look for /pixel.gif, so they count on
// the server logging paths without their query. The test with the filter off would fail if it did
// not, while the tests for absence would pass unnoticed.
const QStringList AdvertisingPaths = {
    QStringLiteral("/ads/banners/top.png"), QStringLiteral("/banner_ads/side.png"),
    QStringLiteral("/pixel.gif"), QStringLiteral("/ads/banners/frame.png")};

} // namespace

// The content filter in the real web view: a profile given the filter with one call keeps the
// advertising requests from the server and hides the advertising boxes in every frame.
class ContentFilterOnWebEngineTest : public QObject {
    Q_OBJECT

    LoopbackHttpServer server;
    std::shared_ptr<FilterState> state = std::make_shared<FilterState>();
    // A profile of its own, off the record, as a second profile of the program would be.
    QWebEngineProfile* profile = nullptr;

    // Runs `script` in the page's main world and gives its result.
    static QVariant evaluate(QWebEnginePage* page, const QString& script) {
        QVariant result;
        bool done = false;
        // The answer arrives through the event loop, so waitUntil() has to keep that loop running
        // until the callback has set `done`.
        page->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        if (!waitUntil([&] { return done; }))
            return QStringLiteral("no answer");
        return result;
    }

    // `document` is a JavaScript expression, not a name, so a frame's contentDocument can be
    // passed to look inside the frame. The selector is put between single quotes and must not
    // contain one.
    static QString display(QWebEnginePage* page, const QString& selector,
                           const QString& document = QStringLiteral("document")) {
        return evaluate(page, QStringLiteral("getComputedStyle(%1.querySelector('%2')).display")
                                  .arg(document, selector))
            .toString();
    }

    struct Load {
        std::unique_ptr<QWebEngineView> view;
        VelmoraPage* page = nullptr;
    };

    // Uses whatever `profile` points to at the time of the call, which lets a test swap in another
    // profile first. The caller hands the result to close().
    Load open(const QString& path) {
        Load load;
        load.view = std::make_unique<QWebEngineView>();
        load.page = new VelmoraPage(profile, load.view.get(),
                                    std::make_shared<velmora::test::ScriptedDialogs>());
        load.view->setPage(load.page);
        load.view->resize(800, 600);
        bool finished = false;
        connect(load.page, &QWebEnginePage::loadFinished, this, [&finished] { finished = true; });
        load.view->load(QUrl(server.url(path)));
        // A load that never finishes does not stop the helper, but the warning fails the running
        // test, because failOnUnexpectedWarnings() does not list it as harmless.
        if (!waitUntil([&] { return finished; }))
            qWarning("the page did not load");
        // The slot writes to the local `finished`. Left connected, it would write to a dead
        // variable when the page loads again after open() has returned, as it does when a blocked
        // page is opened anyway.
        disconnect(load.page, &QWebEnginePage::loadFinished, this, nullptr);
        // The frame's document, its picture included.
        waitUntil([&] {
            // A page without an element of the id "frame" passes at once, so open() serves pages
            // with and without a frame.
            return evaluate(load.page, QStringLiteral("(() => { const f = "
                                                      "document.getElementById('frame'); return "
                                                      "!f || f.contentDocument.readyState == "
                                                      "'complete'; })()"))
                .toBool();
        });
        return load;
    }

    // Deletes the page before its view, so that no page is left on the profile afterwards. Qt
    // WebEngine needs a profile to outlive its pages, and one test deletes its profile right after
    // this call.
    void close(Load& load) {
        load.view->setPage(nullptr);
        delete load.page;
        load.view.reset();
    }

private Q_SLOTS:
    void initTestCase() {
        test::failOnUnexpectedWarnings();
        QVERIFY(server.start());
        server.page(QStringLiteral("/news"), NewsPage);
        server.page(QStringLiteral("/frame"), FramePage);
        // The first six bytes of a GIF are enough, since the tests ask whether a picture was
        // requested and not whether it was drawn.
        for (const QString& picture : AdvertisingPaths + QStringList{QStringLiteral("/story.png")})
            server.page(picture, QByteArray("GIF89a"), 200, "Content-Type: image/gif\r\n");
        state->setEngine(FilterEngine::build({{"test", Rules}}));
        profile = new QWebEngineProfile(this);
        installContentFilter(profile, state);
    }

    void init() { test::failOnUnexpectedWarnings(); }

    void cleanupTestCase() {
        delete profile;
        profile = nullptr;
    }

    void advertisingNeverReachesTheServerAndItsBoxesAreHidden() {
        server.requested.clear();
        Load load = open(QStringLiteral("/news"));
        QVERIFY(server.requested.contains(QStringLiteral("/news")));
        QVERIFY(server.requested.contains(QStringLiteral("/story.png")));
        QVERIFY(server.requested.contains(QStringLiteral("/frame")));
        // open() has waited for the page and its frame with their pictures, so a request that
        // slipped through would already be in the log.
        for (const QString& path : AdvertisingPaths)
            QVERIFY2(!server.requested.contains(path), qPrintable(path));

        QCOMPARE(display(load.page, QStringLiteral("#ad_banner")), QStringLiteral("none"));
        QCOMPARE(display(load.page, QStringLiteral(".ad--728x90")), QStringLiteral("none"));
        // The story, like the frame's text below, is the counter-check: a filter that hid
        // everything would fail here.
        QCOMPARE(display(load.page, QStringLiteral("#story")), QStringLiteral("block"));
        const QString frame = QStringLiteral("document.getElementById('frame').contentDocument");
        QCOMPARE(display(load.page, QStringLiteral(".ad--728x90"), frame), QStringLiteral("none"));
        QCOMPARE(display(load.page, QStringLiteral("#text"), frame), QStringLiteral("block"));

        // Four blocked for the page: three of its own, one of its frame.
        const std::string address = server.url(QStringLiteral("/news")).toStdString();
        QVERIFY(waitUntil([&] { return state->blockedOn(address) == 4; }));
        close(load);
    }

    // Off, and on a site let through, the page loads whole.
    void nothingBlockedWhenOffOrOnAnAllowedSite_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<std::string>("site");
        QTest::newRow("off") << false << std::string();
        QTest::newRow("site let through") << true << std::string("127.0.0.1");
    }
    void nothingBlockedWhenOffOrOnAnAllowedSite() {
        QFETCH(bool, enabled);
        QFETCH(std::string, site);
        state->setEnabled(enabled);
        state->setAllowedSites(site.empty() ? FilterState::Sites{} : FilterState::Sites{site});
        server.requested.clear();
        Load load = open(QStringLiteral("/news"));
        // Put back before the checks, because a failed QVERIFY2 or QCOMPARE returns from the test
        // at once and would leave the filter off or the site allowed for the tests after it.
        state->setEnabled(true);
        state->setAllowedSites({});
        for (const QString& path : AdvertisingPaths)
            QVERIFY2(server.requested.contains(path), qPrintable(path));
        QCOMPARE(display(load.page, QStringLiteral("#ad_banner")), QStringLiteral("block"));
        QCOMPARE(display(load.page, QStringLiteral(".ad--728x90"),
                         QStringLiteral("document.getElementById('frame').contentDocument")),
                 QStringLiteral("block"));
        close(load);
    }

    // A new engine replaces the old at once: the next load follows the new lists.
    void aNewEngineTakesOverAtOnce() {
        // This list blocks only the story's picture and has no hiding rule, so the expected
        // results turn round: the picture is missing, while the banner is requested and its box
        // shows.
        state->setEngine(FilterEngine::build({{"test", "/story.png\n"}}));
        server.requested.clear();
        Load load = open(QStringLiteral("/news"));
        // The shared rules return before the first check, so that a failure cannot pass this list
        // on to the next test.
        state->setEngine(FilterEngine::build({{"test", Rules}}));
        QVERIFY(!server.requested.contains(QStringLiteral("/story.png")));
        QVERIFY(server.requested.contains(QStringLiteral("/banner_ads/side.png")));
        QCOMPARE(display(load.page, QStringLiteral("#ad_banner")), QStringLiteral("block"));
        close(load);
    }

    // The session's first page, asked for while the first engine is still being built, waits
    // for it: no advertising request goes out before it, and the boxes are hidden.
    void theFirstPageWaitsForTheFirstEngine() {
        // A state of its own, because the shared one already has an engine and would give the page
        // nothing to wait for.
        auto slow = std::make_shared<FilterState>();
        slow->expectEngine();
        QWebEngineProfile* first = new QWebEngineProfile(this);
        installContentFilter(first, slow);
        // open() reads the member `profile`, so the new profile takes its place for one load. The
        // second swap puts the shared one back, and `first` again names the profile to delete.
        std::swap(profile, first);
        std::thread build([slow] {
            // The build of the lists, slower than the page's first request.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            slow->setEngine(FilterEngine::build({{"test", Rules}}));
        });
        server.requested.clear();
        Load load = open(QStringLiteral("/news"));
        // Joined before any check: a failed check returns from the test, and destroying a
        // std::thread that is still joinable ends the whole process.
        build.join();
        std::swap(profile, first);
        for (const QString& path : AdvertisingPaths)
            QVERIFY2(!server.requested.contains(path), qPrintable(path));
        QCOMPARE(display(load.page, QStringLiteral("#ad_banner")), QStringLiteral("none"));
        close(load);
        // Comes after close(), when the profile has no page left.
        delete first;
    }

    // A page that a filter blocks whole is our page, which names the filter and opens the page
    // anyway when asked.
    void aBlockedPageSaysWhyAndOpensAnyway() {
        server.page(QStringLiteral("/blocked-page"),
                    "<html><body><p id=\"story\">the page itself</p></body></html>");
        server.requested.clear();
        Load load = open(QStringLiteral("/blocked-page"));
        // Polled, because the text may not be there when open() returns; the script gives null as
        // long as the document has no body.
        QVERIFY(waitUntil([&] {
            return evaluate(load.page, QStringLiteral("document.body && document.body.innerText"))
                .toString()
                .contains(
                    QStringLiteral("Страница заблокирована фильтром «/blocked-page$document»"));
        }));
        // The block happens before the network: the server never saw the address, although the
        // page still carries it as its URL.
        QVERIFY(!server.requested.contains(QStringLiteral("/blocked-page")));
        QCOMPARE(load.page->url(), QUrl(server.url(QStringLiteral("/blocked-page"))));

        // The click starts a navigation that finishes later, so the text is polled. Only the
        // server's own page has the expected story text, which tells it from the page that reports
        // the block.
        evaluate(load.page, QStringLiteral("document.getElementById('open-anyway').click()"));
        QVERIFY(waitUntil([&] {
            return evaluate(load.page, QStringLiteral("document.getElementById('story') && "
                                                      "document.getElementById('story').innerText"))
                       .toString() == QStringLiteral("the page itself");
        }));
        QVERIFY(server.requested.contains(QStringLiteral("/blocked-page")));
        close(load);
    }

    // In a browser window's view, a blocked page is no navigation error: no error box, and one
    // completed navigation at its address.
    void aBlockedPageIsNoNavigationError() {
        auto dialogs = std::make_shared<velmora::test::ScriptedDialogs>();
        QWidget window;
        window.resize(800, 600);
        auto* view = new QtWebView(&window, dialogs, profile, QUrl());
        QStringList completed;
        QStringList errors;
        connect(view, &WebView::NavigateComplete2, this,
                [&](const QString& url) { completed << url; });
        connect(view, &WebView::NavigateError, this, [&](const QString& url) { errors << url; });
        window.show();
        // Not the address the test before opened anyway.
        const QString address = server.url(QStringLiteral("/blocked-page?in-a-window"));
        // The rule matches a part of the address, so the query added to it leaves the page
        // blocked.
        view->Navigate(address);
        QVERIFY(waitUntil([&] { return !completed.isEmpty(); }));
        QVERIFY(waitUntil([&] {
            return evaluate(view->engineView()->page(), QStringLiteral("document.title"))
                       .toString() == QStringLiteral("Страница заблокирована");
        }));
        // Compared only after the title has appeared, so a second completion or an error arriving
        // up to then would show up in the lists.
        QCOMPARE(completed, QStringList{address});
        QCOMPARE(errors, QStringList());
        QVERIFY(dialogs->shown.isEmpty());
        // The slots hold references to `completed` and `errors`, which are destroyed before
        // `window`. Deleting the view here ends its connections while both lists still exist.
        delete view;
    }

    // Several of Qt's types share one filter type: a worker counts as a script and a favicon as an
    // image, while sub-resources and unknown requests both become Other.
    void resourceTypesAsTheFiltersNameThem() {
        using R = QWebEngineUrlRequestInfo;
        using T = contentfilter::RequestType;
        const std::pair<R::ResourceType, T> cases[] = {
            {R::ResourceTypeMainFrame, T::Document},    {R::ResourceTypeSubFrame, T::Subdocument},
            {R::ResourceTypeStylesheet, T::Stylesheet}, {R::ResourceTypeScript, T::Script},
            {R::ResourceTypeWorker, T::Script},         {R::ResourceTypeImage, T::Image},
            {R::ResourceTypeFavicon, T::Image},         {R::ResourceTypeFontResource, T::Font},
            {R::ResourceTypeObject, T::Object},         {R::ResourceTypeMedia, T::Media},
            {R::ResourceTypeXhr, T::XmlHttpRequest},    {R::ResourceTypePing, T::Ping},
            {R::ResourceTypeWebSocket, T::WebSocket},   {R::ResourceTypeSubResource, T::Other},
            {R::ResourceTypeUnknown, T::Other},
        };
        // Compared as int, so that QCOMPARE prints the two numbers when a pair differs.
        for (const auto& [resource, type] : cases)
            QCOMPARE(int(filterRequestType(resource)), int(type));
    }
};

// The generated main() sets Chromium's flags before it creates the application, then runs the
// private slots. The include below it brings in moc's code, needed here because the Q_OBJECT class
// is declared in a source file.
VELMORA_WEBENGINE_TEST_MAIN(ContentFilterOnWebEngineTest)
#include "tst_ContentFilterOnWebEngine.moc"
