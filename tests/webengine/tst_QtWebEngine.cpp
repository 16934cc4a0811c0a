#include "support/LoopbackHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/QtWebEngine.h"
#include "webengine/QtWebView.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace velmora;
using velmora::test::LoopbackHttpServer;
using velmora::test::ScriptedDialogs;
using velmora::test::waitUntil;

// The engine of the module: its warmed-up view is the first one given out, and a user sees no
// trace of the warming in it.
class QtWebEngineTest : public QObject {
    Q_OBJECT

    LoopbackHttpServer server;
    QTemporaryDir home;

private Q_SLOTS:
    void initTestCase() {
        test::failOnUnexpectedWarnings();
        QVERIFY(server.start());
        server.pagesFromTestData();
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    }

    void warmViewStartsCleanWithItsRendererRunning() {
        QtWebEngine engine({std::make_shared<ScriptedDialogs>(),
                            server.url(QStringLiteral("/b")),
                            nullptr,
                            {},
                            {}});
        engine.warmUp();
        QWidget window;
        window.resize(640, 480);
        auto* view = static_cast<QtWebView*>(engine.createView(&window));
        QWebEnginePage* page = view->engineView()->page();
        // The renderer was started by the warming, before any address was asked for.
        QVERIFY(waitUntil([&] { return page->renderProcessPid() > 0; }));
        QStringList navigations;
        connect(view, &WebView::NavigateComplete2, this,
                [&](const QString& url) { navigations << url; });
        window.show();
        view->Navigate(server.url(QStringLiteral("/a")));
        QVERIFY(waitUntil([&] { return !navigations.isEmpty() && !page->isLoading(); }));
        QCOMPARE(navigations, QStringList{server.url(QStringLiteral("/a"))});
        QVERIFY(!view->GoBack().ok);
        QCOMPARE(view->parentWidget(), &window);
        QVERIFY(view->GoHome().ok);
        QVERIFY(waitUntil([&] { return view->LocationURL() == server.url(QStringLiteral("/b")); }));

        // The warm view is given out once; the next window gets a view of its own.
        QWidget second;
        WebView* other = engine.createView(&second);
        QVERIFY(other != view);
        QCOMPARE(other->parentWidget(), &second);
    }
};

VELMORA_WEBENGINE_TEST_MAIN(QtWebEngineTest)
#include "tst_QtWebEngine.moc"
