#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/WindowRegistry.h"
#include "history/HistoryWindows.h"
#include "search/SearchEngines.h"
#include "shell/FirstStart.h"
#include "shell/Form1.h"
#include "shell/ShellWindows.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/QtWebView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

using namespace velmora;
using velmora::test::LoopbackHttpServer;
using velmora::test::runEventsFor;
using velmora::test::TestEnvironment;
using velmora::test::waitUntil;

namespace {

// Notes every request the profile's pages make; none leaves the machine.
class RequestLog final : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestLog(std::function<void(const QUrl&)> seen)
        : seen_(std::move(seen)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        seen_(info.requestUrl());
        info.block(true);
    }

private:
    std::function<void(const QUrl&)> seen_;
};

} // namespace

// The browser window on the real Qt WebEngine view, against pages served on 127.0.0.1.
class BrowserOnWebEngineTest : public QObject {
    Q_OBJECT

    LoopbackHttpServer server;
    QWebEngineProfile* profile = nullptr;
    std::unique_ptr<TestEnvironment> env;

    Form1* openMainWindow() {
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        return main;
    }
    static QString addressOf(Form1* main) {
        return main->findChild<QComboBox*>(QStringLiteral("CboAdress"))->currentText();
    }
    QByteArray journal() const { return env->readFile(QStringLiteral("RaVod.vtl")); }

private Q_SLOTS:
    void initTestCase() {
        velmora::test::failOnUnexpectedWarnings();
        registerShellWindows(registry());
        registerHistoryWindows(registry());
        QVERIFY(server.start());
        server.pagesFromTestData();
        profile = new QWebEngineProfile(qApp);
    }

    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<TestEnvironment>();
        FirstStart(env->settings()).recordAnswer(); // the About window is tested on its own
        services().webViews = [this](QWidget* parent) -> WebView* {
            return new QtWebView(parent, services().dialogs, profile, QUrl());
        };
    }

    void cleanup() { env.reset(); }

    void realPageDrivesProgressAddressAndJournal() {
        Form1* main = openMainWindow();
        auto* bar = main->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        QList<bool> shown;
        connect(main->webView(), &WebView::ProgressChange, this,
                [&] { shown << main->progress().visible; });
        NavigateMainWindow(QStringLiteral("127.0.0.1:%1/page").arg(server.port()));
        const QString url = server.url(QStringLiteral("/page"));
        QVERIFY(waitUntil([&] { return addressOf(main) == url; }));
        QVERIFY(waitUntil([&] { return !bar->isVisible(); }));
        QCOMPARE(bar->value(), 100);
        QVERIFY(shown.contains(true)); // it showed while the page loaded
        QCOMPARE(journal(), url.toUtf8() + "\r\n");
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    void addressAndJournalComeWithTheDocumentNotWithItsPictures() {
        // The page's picture never comes until released: the page is shown, but still loads.
        server.holdBack(QStringLiteral("/held.png"));
        Form1* main = openMainWindow();
        auto* bar = main->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        const QString url = server.url(QStringLiteral("/slow-image"));
        NavigateMainWindow(url);
        QVERIFY(waitUntil([&] { return addressOf(main) == url; }));
        QCOMPARE(journal(), url.toUtf8() + "\r\n");
        QVERIFY(waitUntil([&] { return server.requested.contains(QStringLiteral("/held.png")); }));
        runEventsFor(200);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->value() < 100);
        server.release();
        QVERIFY(waitUntil([&] { return !bar->isVisible(); }));
        QCOMPARE(bar->value(), 100);
        QCOMPARE(journal(), url.toUtf8() + "\r\n"); // the end of the load adds nothing
    }

    void popUpIsRefusedWithTheNotice() {
        Form1* main = openMainWindow();
        NavigateMainWindow(server.url(QStringLiteral("/popup")));
        auto* notice = main->findChild<QLabel*>(QStringLiteral("Label2"));
        QVERIFY(waitUntil([&] { return notice->isVisible(); }));
        QCOMPARE(registry().windows().size(), 1);
        // A click on the notice opens what the page wanted, in a further window.
        QTest::mouseClick(notice, Qt::LeftButton);
        QCOMPARE(registry().windows().size(), 2);
        auto* opened = static_cast<Form1*>(registry().windows().last());
        QVERIFY(waitUntil([&] { return addressOf(opened) == server.url(QStringLiteral("/b")); }));
    }

    void aLinkToANewWindowClickedOpensOne() {
        server.page(QStringLiteral("/blank"),
                    "<title>blank</title><body style='margin:0'><a href='/b' target=_blank "
                    "style='display:block;width:300px;height:100px'>B</a></body>");
        Form1* main = openMainWindow();
        QVERIFY(openAndWait(main, QStringLiteral("/blank")));
        QVERIFY(waitUntil([&] { return titleOf(main) == QStringLiteral("blank"); }));
        QVERIFY(waitUntil([&] {
            QTest::mouseClick(pageSurface(main), Qt::LeftButton, {}, QPoint(50, 50));
            return waitUntil([&] { return registry().windows().size() == 2; }, 2000);
        }));
        auto* opened = static_cast<Form1*>(registry().windows().last());
        QVERIFY(waitUntil([&] { return addressOf(opened) == server.url(QStringLiteral("/b")); }));
        QVERIFY(!main->findChild<QLabel*>(QStringLiteral("Label2"))->isVisible());
        QCOMPARE(addressOf(main), server.url(QStringLiteral("/blank")));
    }

    void pageCloseAsksAndNoKeepsThePage() {
        Form1* main = openMainWindow();
        env->dialogs().messageAnswers.enqueue(DialogAnswer::No);
        NavigateMainWindow(server.url(QStringLiteral("/close")));
        QVERIFY(waitUntil([&] { return !env->dialogs().shown.isEmpty(); }));
        QCOMPARE(env->dialogs().last().title, QStringLiteral("Kelbrin"));
        runEventsFor(200);
        QVERIFY(main->isVisible());
        QCOMPARE(main->webView()->LocationURL(), server.url(QStringLiteral("/close")));
    }

    void failedAddressesGiveOneErrorBoxEach_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("does not resolve") << QStringLiteral("http://nonexistent.test/");
        QTest::newRow("refused port")
            << QStringLiteral("http://127.0.0.1:%1/").arg(server.port() + 1000);
    }

    void failedAddressesGiveOneErrorBoxEach() {
        QFETCH(QString, address);
        Form1* main = openMainWindow();
        NavigateMainWindow(address);
        QVERIFY(waitUntil([&] { return addressOf(main) == address; }));
        runEventsFor(300);
        QCOMPARE(env->dialogs().shown.size(), 1);
        QCOMPARE(env->dialogs().last().title, QStringLiteral("О Ш И Б К А !!!"));
        QCOMPARE(journal(), address.toUtf8() + "\r\n");
    }

    // The widget Chromium takes the mouse and keys in.
    static QWidget* pageSurface(Form1* window) {
        return static_cast<QtWebView*>(window->webView())->engineView()->focusProxy();
    }
    bool openAndWait(Form1* window, const QString& path) {
        window->webView()->Navigate(server.url(path));
        QWebEnginePage* page = static_cast<QtWebView*>(window->webView())->engineView()->page();
        return waitUntil(
            [&] { return addressOf(window) == server.url(path) && !page->isLoading(); });
    }
    static QString titleOf(Form1* window) {
        return static_cast<QtWebView*>(window->webView())->engineView()->page()->title();
    }

    void keysReachTheWindowFromThePage() {
        Form1* main = openMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QVERIFY(openAndWait(main, QStringLiteral("/a")));
        QVERIFY(openAndWait(main, QStringLiteral("/b")));
        QVERIFY(waitUntil([&] { return !titleOf(main).isEmpty(); }));
        QWidget* surface = pageSurface(main);
        surface->setFocus();
        QVERIFY(waitUntil([&] { return surface->hasFocus(); }));
        // F5: the server sees the page asked for again.
        const qsizetype asked = server.requested.count(QStringLiteral("/b"));
        QTest::keyClick(surface, Qt::Key_F5);
        QVERIFY(
            waitUntil([&] { return server.requested.count(QStringLiteral("/b")) == asked + 1; }));
        // Alt+Left: back to the first page, the address box with it.
        QTest::keyClick(surface, Qt::Key_Left, Qt::AltModifier);
        QVERIFY(waitUntil([&] { return addressOf(main) == server.url(QStringLiteral("/a")); }));
        // Ctrl+L: the address selected, ready to be typed over.
        QTest::keyClick(surface, Qt::Key_L, Qt::ControlModifier);
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        QVERIFY(address->hasFocus());
        QCOMPARE(address->lineEdit()->selectedText(), server.url(QStringLiteral("/a")));
    }

    void backFromASlowPageShowsThePageOnScreen() {
        server.page(QStringLiteral("/slow"), "<title>медленная</title>");
        Form1* main = openMainWindow();
        QWebEnginePage* page = static_cast<QtWebView*>(main->webView())->engineView()->page();
        QVERIFY(openAndWait(main, QStringLiteral("/a")));
        QVERIFY(openAndWait(main, QStringLiteral("/b")));
        server.holdBack(QStringLiteral("/slow"));
        const auto releaseAtEnd = qScopeGuard([&] { server.release(); });
        main->webView()->Navigate(server.url(QStringLiteral("/slow")));
        QVERIFY(waitUntil([&] { return server.requested.contains(QStringLiteral("/slow")); }));
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        QTest::keyClick(address, Qt::Key_Escape);
        QVERIFY(waitUntil([&] {
            return !page->isLoading() && !page->url().toString().endsWith(u"slow") &&
                   addressOf(main) == page->url().toString();
        }));
        server.release();
        QVERIFY(journal().endsWith(page->url().toString().toUtf8() + "\r\n"));
        QVERIFY(!journal().contains("/slow"));
        QCOMPARE(addressOf(main), page->url().toString());
    }

    void phraseIsSearchedOnTheEngine() {
        QStringList asked;
        RequestLog log([&](const QUrl& url) { asked << url.toString(); });
        profile->setUrlRequestInterceptor(&log);
        Form1* main = openMainWindow();
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        address->setEditText(QStringLiteral("кошки и собаки"));
        QTest::keyClick(address, Qt::Key_Return);
        const QString expected =
            search::resultsAddress(search::Engine::Google, QStringLiteral("кошки и собаки"));
        QVERIFY(waitUntil([&] { return asked.contains(QUrl(expected).toString()); }));
        QVERIFY(env->dialogs().texts().filter(QStringLiteral("неправильно набрали")).size() <= 1);
        profile->setUrlRequestInterceptor(nullptr);
    }

    void middleClickOpensAFurtherWindowThatClosesAlone() {
        server.page(QStringLiteral("/links"),
                    "<title>ссылки</title><body style='margin:0'><a id=x href='/b' "
                    "style='display:block;width:300px;height:100px'>B</a></body>");
        Form1* main = openMainWindow();
        QVERIFY(openAndWait(main, QStringLiteral("/links")));
        QVERIFY(waitUntil([&] { return titleOf(main) == QStringLiteral("ссылки"); }));
        const qsizetype before = registry().windows().size();
        QVERIFY(waitUntil([&] {
            QTest::mouseClick(pageSurface(main), Qt::MiddleButton, {}, QPoint(50, 50));
            return waitUntil([&] { return registry().windows().size() > before; }, 2000);
        }));
        auto* second = static_cast<Form1*>(registry().windows().last());
        const QPointer<Window> closing = second;
        QCOMPARE(second->windowTitle(), QStringLiteral("Velmora окно №2"));
        QVERIFY(waitUntil([&] { return addressOf(second) == server.url(QStringLiteral("/b")); }));
        second->close();
        QVERIFY(main->isVisible());
        QVERIFY(!registry().windows().contains(closing.data()));
        QCOMPARE(addressOf(main), server.url(QStringLiteral("/links")));
    }

    void pageMenuInRussian() {
        program::installQtTranslations(*qApp);
        server.page(QStringLiteral("/menu"),
                    "<title>меню</title><body style='margin:0'><a href='/b' "
                    "style='display:block;width:300px;height:100px'>B</a>"
                    "<p style='height:300px'>текст</p></body>");
        Form1* main = openMainWindow();
        QVERIFY(openAndWait(main, QStringLiteral("/menu")));
        QVERIFY(waitUntil([&] { return titleOf(main) == QStringLiteral("меню"); }));
        const auto menuAt = [&](QPoint at) -> QStringList {
            QMenu* menu = nullptr;
            const bool shown = waitUntil([&] {
                QTest::mouseClick(pageSurface(main), Qt::RightButton, {}, at);
                return waitUntil(
                    [&] { return (menu = main->findChild<QMenu*>(QStringLiteral("PageMenu"))); },
                    500);
            });
            if (!shown)
                return {};
            QStringList items;
            for (QAction* item : menu->actions())
                if (!item->isSeparator())
                    items << item->text();
            menu->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return items;
        };
        const QStringList page = menuAt(QPoint(50, 250));
        QVERIFY2(page.contains(QStringLiteral("Назад")), qPrintable(page.join(u'|')));
        const QStringList link = menuAt(QPoint(50, 50));
        QVERIFY2(link.size() >= 4, qPrintable(link.join(u'|')));
        for (const QString& item : link) {
            static const QRegularExpression latin(QStringLiteral("[A-Za-z]{3}"));
            QVERIFY2(!latin.match(item).hasMatch(), qPrintable(link.join(u'|')));
        }
    }

    void pageFullScreenFillsTheWindowAndEscRestoresIt() {
        server.page(QStringLiteral("/full"), "<title>видео</title><body style='margin:0'><div id=v "
                                             "style='width:300px;height:200px;background:#333' "
                                             "onclick='this.requestFullscreen()'></div></body>");
        Form1* main = openMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        const QRect before = main->geometry();
        QVERIFY(openAndWait(main, QStringLiteral("/full")));
        QVERIFY(waitUntil([&] { return titleOf(main) == QStringLiteral("видео"); }));
        QVERIFY(waitUntil([&] {
            QTest::mouseClick(pageSurface(main), Qt::LeftButton, {}, QPoint(50, 50));
            return waitUntil([&] { return main->isFullScreen(); }, 500);
        }));
        QVERIFY(main->findChild<QLabel*>(QStringLiteral("FullScreenNotice"))->isVisible());
        QTRY_COMPARE(main->webView()->geometry(), main->rect());
        QTest::keyClick(pageSurface(main), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !main->isFullScreen(); }));
        QTRY_COMPARE(main->geometry(), before);
        QCOMPARE(addressOf(main), server.url(QStringLiteral("/full"))); // Esc did not go back
    }
};

VELMORA_WEBENGINE_TEST_MAIN(BrowserOnWebEngineTest)
#include "tst_BrowserOnWebEngine.moc"
