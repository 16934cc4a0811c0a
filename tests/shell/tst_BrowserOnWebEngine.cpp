#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "platform/QtWebView.h"
#include "shell/FirstStart.h"
#include "shell/Form1.h"
#include "shell/ShellWindows.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/WebEngineTestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QWebEngineProfile>

using namespace velmora;
using velmora::test::LoopbackHttpServer;
using velmora::test::TestEnvironment;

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
        registerShellWindows(registry());
        QVERIFY(server.start());
        server.page(QStringLiteral("/page"), "<html><head><title>T</title></head><body>"
                                             "<img src='/missing.png'>страница</body></html>");
        server.page(QStringLiteral("/popup"),
                    "<html><body><script>window.open('/page');</script></body></html>");
        server.page(QStringLiteral("/close"),
                    "<html><body><script>setTimeout(function(){window.close();},50);</script>"
                    "</body></html>");
        profile = new QWebEngineProfile(qApp);
    }

    void init() {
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
        QTRY_COMPARE_WITH_TIMEOUT(addressOf(main), url, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 10000);
        QCOMPARE(bar->value(), 100);
        QVERIFY(shown.contains(true)); // it showed while the page loaded
        QCOMPARE(journal(), url.toUtf8() + "\r\n");
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    void popUpIsRefusedWithTheNotice() {
        Form1* main = openMainWindow();
        NavigateMainWindow(server.url(QStringLiteral("/popup")));
        auto* notice = main->findChild<QLabel*>(QStringLiteral("Label2"));
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        QCOMPARE(registry().windows().size(), 1);
    }

    void pageCloseAsksAndNoKeepsThePage() {
        Form1* main = openMainWindow();
        env->dialogs().messageAnswers.enqueue(DialogAnswer::No);
        NavigateMainWindow(server.url(QStringLiteral("/close")));
        QTRY_VERIFY_WITH_TIMEOUT(!env->dialogs().shown.isEmpty(), 10000);
        QCOMPARE(env->dialogs().last().title, QStringLiteral("Kelbrin"));
        QTest::qWait(200);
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
        QTRY_COMPARE_WITH_TIMEOUT(addressOf(main), address, 10000);
        QTest::qWait(300);
        QCOMPARE(env->dialogs().shown.size(), 1);
        QCOMPARE(env->dialogs().last().title, QStringLiteral("О Ш И Б К А !!!"));
        QCOMPARE(journal(), address.toUtf8() + "\r\n");
    }
};

VELMORA_WEBENGINE_TEST_MAIN(BrowserOnWebEngineTest)
#include "tst_BrowserOnWebEngine.moc"
