#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "history/HistoryWindows.h"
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
#include <QProgressBar>
#include <QWebEngineProfile>

using namespace velmora;
using velmora::test::LoopbackHttpServer;
using velmora::test::runEventsFor;
using velmora::test::TestEnvironment;
using velmora::test::waitUntil;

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
};

VELMORA_WEBENGINE_TEST_MAIN(BrowserOnWebEngineTest)
#include "tst_BrowserOnWebEngine.moc"
