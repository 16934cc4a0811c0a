/*
 * Drives a real QtWebView against a local HTTP server and checks the events it raises, its
 * properties and the dialogs it asks for. The server and the browser profile last for the whole
 * run, while a fresh widget, view, scripted dialogs and event log are made for each test. A test
 * navigates, waits for the page or for a logged event, and then compares the log. Loading is
 * asynchronous, so expected results are waited for, and unwanted ones are given a short time to
 * appear.
 */
#include "platform/QtWebView.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/WebEngineTestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <csignal>

using namespace velmora;
using velmora::test::LoopbackHttpServer;
using velmora::test::ScriptedDialogs;

// Records the web view's events as text, in order.
class EventLog : public QObject {
public:
    // The log is the context object of its connections, so they end when it is destroyed.
    explicit EventLog(WebView* view) {
        connect(view, &WebView::DownloadBegin, this, [this] { events << QStringLiteral("Begin"); });
        connect(view, &WebView::DownloadComplete, this,
                [this] { events << QStringLiteral("Complete"); });
        connect(view, &WebView::NavigateComplete2, this,
                [this](const QString& url) { events << QStringLiteral("Nav:") + url; });
        // The answer goes back through the pointer while the signal is being emitted, so the
        // handler must set it before returning. Here pop-ups are always refused.
        connect(view, &WebView::NewWindow2, this, [this](bool* cancel) {
            events << QStringLiteral("NewWindow");
            *cancel = true;
        });
        // Cancelled as well, so a page that closes itself leaves the view alive for the rest of
        // the test.
        connect(view, &WebView::WindowClosing, this, [this](bool, bool* cancel) {
            events << QStringLiteral("Closing");
            *cancel = true;
        });
        connect(view, &WebView::NavigateError, this,
                [this](const QString& url, const QString&, int status, bool*) {
                    events << QStringLiteral("Error:%1:%2").arg(url).arg(status);
                });
        connect(view, &WebView::ProgressChange, this,
                [this](qint32 progress, qint32) { progress_ << progress; });
    }
    QStringList events;
    // Kept apart from the events, so that progress steps, whose number varies, don't disturb
    // comparisons of the event order.
    QList<qint32> progress_;

    QStringList matching(const QString& prefix) const { return events.filter(prefix); }
};

class QtWebViewTest : public QObject {
    Q_OBJECT

    LoopbackHttpServer server;
    // Shared with the view, so a test can queue answers and read what was shown while the view
    // uses the same object.
    std::shared_ptr<ScriptedDialogs> dialogs;
    QWebEngineProfile* profile = nullptr;
    std::unique_ptr<QWidget> holder;
    // Owned by holder as its parent widget; valid from init() to cleanup().
    QtWebView* view = nullptr;
    std::unique_ptr<EventLog> log;

    // Begins to listen only when called, so nothing may run the event loop between Navigate() and
    // this, or the signal could be missed. It reports that a load ended, not that it succeeded:
    // the signal's own flag is not looked at.
    bool waitLoaded(int timeout = 10000) {
        QSignalSpy finished(view->engineView()->page(), &QWebEnginePage::loadFinished);
        return finished.wait(timeout);
    }

    // Waits until the log holds an event starting with the prefix.
    bool waitFor(const QString& prefix, int timeout = 10000) {
        // Checks the log before waiting, so an event that is already there counts.
        return QTest::qWaitFor([&] { return !log->matching(prefix).isEmpty(); }, timeout);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(server.start());
        server.page(QStringLiteral("/a"), "<html><head><title>Страница А</title></head>"
                                          "<body><a id=h href='#part'>x</a></body></html>");
        server.page(QStringLiteral("/b"),
                    "<html><head><title>B</title></head><body>b</body></html>");
        server.page(QStringLiteral("/popup"),
                    "<html><body><script>window.open('/b');</script></body></html>");
        server.page(QStringLiteral("/close"),
                    "<html><body><script>setTimeout(function(){window.close();},50);</script>"
                    "</body></html>");
        // The title is set only after both boxes were answered, and shows what confirm() returned.
        server.page(QStringLiteral("/alert"), "<html><body><script>alert('привет');document.title="
                                              "confirm('да?')?'yes':'no';</script></body></html>");
        server.page(QStringLiteral("/missing"), "<html><body>нет</body></html>", 404);
        // Parented to the application because a profile must outlive the pages that use it, and
        // views come and go with each test.
        profile = new QWebEngineProfile(qApp);
    }

    void init() {
        dialogs = std::make_shared<ScriptedDialogs>();
        holder = std::make_unique<QWidget>();
        view =
            new QtWebView(holder.get(), dialogs, profile, QUrl(server.url(QStringLiteral("/b"))));
        holder->resize(640, 480);
        view->setGeometry(0, 0, 640, 480);
        holder->show();
        // Made last, once there is a view to connect to; the tests navigate only after this.
        log = std::make_unique<EventLog>(view);
    }

    void cleanup() {
        // The log goes first, so nothing the view emits while being destroyed is recorded.
        // Deleting holder then deletes the view.
        log.reset();
        holder.reset();
    }

    void completesBareHostAndReportsTitleAndLocation() {
        view->Navigate(QStringLiteral("127.0.0.1:%1/a").arg(server.port()));
        QVERIFY(waitLoaded());
        QCOMPARE(view->LocationURL(), server.url(QStringLiteral("/a")));
        QCOMPARE(view->LocationName(), QStringLiteral("Страница А"));
        // Waited for separately, so the test doesn't depend on whether the page's signal or the
        // view's event comes first.
        QVERIFY(waitFor(QStringLiteral("Nav:")));
        QCOMPARE(log->matching(QStringLiteral("Nav:")),
                 QStringList{QStringLiteral("Nav:") + server.url(QStringLiteral("/a"))});
        QVERIFY(log->events.first() == QStringLiteral("Begin"));
        // Either value is accepted as the sign that progress reached its end.
        QVERIFY(log->progress_.contains(100) || log->progress_.contains(-1));
        QVERIFY(log->matching(QStringLiteral("Error")).isEmpty());

        // A name before a colon can be read as a URL scheme, so "localhost:port" must be
        // recognised as host and port, just like the numeric address.
        view->Navigate(QStringLiteral("localhost:%1/b").arg(server.port()));
        QVERIFY(waitLoaded());
        QCOMPARE(view->LocationURL(), QStringLiteral("http://localhost:%1/b").arg(server.port()));
    }

    void refusedBackAndForwardCarryNumberAndDescription() {
        // A new view has no history, so both calls must be refused with the same number and some
        // text.
        for (const WebCallResult& result : {view->GoBack(), view->GoForward()}) {
            QVERIFY(!result.ok);
            QCOMPARE(result.number, -2147467259);
            QVERIFY(!result.description.isEmpty());
        }
        view->Navigate(server.url(QStringLiteral("/a")));
        QVERIFY(waitLoaded());
        // The second page gives the view a history entry to go back to.
        view->Navigate(server.url(QStringLiteral("/b")));
        QVERIFY(waitLoaded());
        QVERIFY(view->GoBack().ok);
        QVERIFY(waitLoaded());
        QCOMPARE(view->LocationURL(), server.url(QStringLiteral("/a")));
    }

    void sameAddressAgainAndSameDocumentNavigationsComplete() {
        const QString a = server.url(QStringLiteral("/a"));
        view->Navigate(a);
        QVERIFY(waitLoaded());
        // Loading the address already shown must raise its own completion event, not be taken for
        // "no change".
        view->Navigate(a);
        QVERIFY(waitLoaded());
        QTRY_COMPARE(log->matching(QStringLiteral("Nav:")).size(), 2);
        // Changing the fragment loads no new document, yet a third completion with the full
        // address is expected.
        view->engineView()->page()->runJavaScript(QStringLiteral("location.hash='part'"));
        QTRY_COMPARE(log->matching(QStringLiteral("Nav:")).size(), 3);
        QCOMPARE(log->matching(QStringLiteral("Nav:")).last(),
                 QStringLiteral("Nav:") + a + QStringLiteral("#part"));
    }

    void popupIsRefusedThroughNewWindow2() {
        view->Navigate(server.url(QStringLiteral("/popup")));
        QVERIFY(waitFor(QStringLiteral("NewWindow")));
        // The opener stays in place: the refused address must not replace it in this view.
        QCOMPARE(view->LocationURL(), server.url(QStringLiteral("/popup")));
    }

    void pageCloseRequestRaisesWindowClosing() {
        view->Navigate(server.url(QStringLiteral("/close")));
        QVERIFY(waitFor(QStringLiteral("Closing")));
        // One request from the page gives one event, although the view stays open after the
        // cancel.
        QCOMPARE(log->matching(QStringLiteral("Closing")).size(), 1);
    }

    void failedLoadsRaiseOneErrorThenCompleteAtTheFailedAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        // The top-level name .test is reserved for testing, so public name servers don't resolve
        // it.
        QTest::newRow("no such host") << QStringLiteral("http://nonexistent.test/") << 0;
        // A port nobody listens on: the server's own port + 1000.
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(server.port() + 1000)
                                 << 0;
        // The server does deliver a page here. The status alone makes it an error, and it is
        // passed on as 404; the rows without an HTTP answer carry 0.
        QTest::newRow("http 404") << server.url(QStringLiteral("/missing")) << 404;
    }

    void failedLoadsRaiseOneErrorThenCompleteAtTheFailedAddress() {
        QFETCH(QString, address);
        QFETCH(int, status);
        view->Navigate(address);
        QVERIFY(waitFor(QStringLiteral("Nav:")));
        // Leaves time for a second error or completion, which the exact comparisons below would
        // catch.
        QTest::qWait(300);
        QCOMPARE(log->matching(QStringLiteral("Error:")),
                 QStringList{QStringLiteral("Error:%1:%2").arg(address).arg(status)});
        QCOMPARE(log->matching(QStringLiteral("Nav:")),
                 QStringList{QStringLiteral("Nav:") + address});
        // The order counts: the error has to be in the log before the completion at the same
        // address.
        QVERIFY(log->events.indexOf(QStringLiteral("Nav:") + address) >
                log->events.indexOf(log->matching(QStringLiteral("Error:")).first()));
    }

    void stoppedLoadIsNoError() {
        server.page(QStringLiteral("/slow"), "<html><body><img src='/never'></body></html>");
        view->Navigate(server.url(QStringLiteral("/a")));
        // Called before the event loop runs again, so the first load is broken off by the program
        // itself.
        view->Stop();
        view->Navigate(server.url(QStringLiteral("/b")));
        QVERIFY(waitLoaded());
        // An error from the abandoned load could arrive late, so the log is read only after a
        // pause.
        QTest::qWait(200);
        QVERIFY(log->matching(QStringLiteral("Error")).isEmpty());
    }

    void javaScriptBoxesUseTheProgramsDialogs() {
        // Queued before navigating, because the script asks while the page is loading.
        dialogs->messageAnswers.enqueue(DialogAnswer::Ok); // alert
        dialogs->messageAnswers.enqueue(DialogAnswer::Ok); // confirm
        view->Navigate(server.url(QStringLiteral("/alert")));
        // The title turns to "yes" only when confirm() got Ok, so by then both boxes have been
        // shown.
        QTRY_COMPARE_WITH_TIMEOUT(view->LocationName(), QStringLiteral("yes"), 10000);
        QCOMPARE(dialogs->shown.size(), 2);
        QCOMPARE(dialogs->shown.first().text, QStringLiteral("привет"));
    }

    void offlineBlocksNetworkRequests() {
        view->setOffline(true);
        QVERIFY(view->Offline());
        // Counted on the server's side: the offline load still ends, so only the missing request
        // proves that the network was left alone.
        const int before = server.requested.size();
        view->Navigate(server.url(QStringLiteral("/b")));
        QVERIFY(waitLoaded());
        QCOMPARE(server.requested.size(), before);
        view->setOffline(false);
        view->Navigate(server.url(QStringLiteral("/b")));
        QVERIFY(waitLoaded());
        // One more request exactly: the offline attempt is not made up for later.
        QCOMPARE(server.requested.size(), before + 1);
    }

    void survivesRendererCrash() {
        view->Navigate(server.url(QStringLiteral("/a")));
        QVERIFY(waitLoaded());
        const qint64 pid = view->engineView()->page()->renderProcessPid();
        // kill() with 0 or -1 would signal a whole set of processes, so a process id that isn't
        // positive must stop the test here.
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        auto* notice = view->findChild<QWidget*>(QStringLiteral("CrashNotice"));
        // The renderer's end is noticed through the event loop, so the notice appears some time
        // after the signal.
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        view->Navigate(server.url(QStringLiteral("/b")));
        QVERIFY(waitLoaded());
        QCOMPARE(view->LocationName(), QStringLiteral("B"));
        // A successful load must also take the notice away again.
        QVERIFY(!notice->isVisible());
    }

    void findBarCountsMatches() {
        server.page(QStringLiteral("/find"), "<html><body>кот и кот и кот</body></html>");
        view->Navigate(server.url(QStringLiteral("/find")));
        QVERIFY(waitLoaded());
        view->ShowFind();
        auto* text = view->findChild<QLineEdit*>(QStringLiteral("FindText"));
        auto* count = view->findChild<QLabel*>(QStringLiteral("FindCount"));
        QVERIFY(text->isVisible());
        // Setting the text is enough to start the search; no key is pressed. The label reads "1 of
        // 3", the first of the three matches being current.
        text->setText(QStringLiteral("кот"));
        QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("1 из 3"), 5000);
        // Sent to the text field, where the focus would be, and expected to hide the whole bar.
        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("FindBar"))->isVisible());
    }
};

VELMORA_WEBENGINE_TEST_MAIN(QtWebViewTest)
#include "tst_QtWebView.moc"
