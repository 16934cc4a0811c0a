/*
 * Drives one web view against a loopback server and checks what it reports: its events and their
 * order, addresses, errors, dialogs, zoom, find bar and recovery from a dead renderer. Before each
 * test, init builds a new view with its own scripted dialogs and an EventLog that turns the view's
 * signals into text; the server and the profile are shared. A typical test navigates, runs events
 * until a load ends or an entry appears, then compares the log. Exact comparisons are often
 * preceded by a short extra run of events, so that a surplus event would be caught.
 */
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/QtWebView.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <csignal>

using namespace velmora;
using velmora::test::LoopbackHttpServer;
using velmora::test::runEventsFor;
using velmora::test::ScriptedDialogs;
using velmora::test::waitUntil;

// Records the web view's events as text, in order.
class EventLog : public QObject {
public:
    // The log is the context object of every connection, so they all end when it is destroyed. It
    // must be attached before the first navigation, or the early events are missed.
    explicit EventLog(WebView* view) {
        connect(view, &WebView::DownloadBegin, this, [this] { events << QStringLiteral("Begin"); });
        connect(view, &WebView::DownloadComplete, this,
                [this] { events << QStringLiteral("Complete"); });
        connect(view, &WebView::NavigateComplete2, this,
                [this](const QString& url) { events << QStringLiteral("Nav:") + url; });
        connect(view, &WebView::NewWindow2, this,
                [this] { events << QStringLiteral("NewWindow"); });
        // Setting cancel refuses the close, so the view outlives the request and the test can go
        // on.
        connect(view, &WebView::WindowClosing, this, [this](bool, bool* cancel) {
            events << QStringLiteral("Closing");
            *cancel = true;
        });
        // The entry reads "Error:address:status", for example one ending in "/missing:404"; the
        // status is 0 when no HTTP answer came. The description is not recorded.
        connect(view, &WebView::NavigateError, this,
                [this](const QString& url, const QString&, int status) {
                    events << QStringLiteral("Error:%1:%2").arg(url).arg(status);
                });
        connect(view, &WebView::ProgressChange, this,
                [this](qint32 progress, qint32) { progress_ << progress; });
    }
    QStringList events;
    // Kept apart from events, because the number of progress steps varies and would disturb checks
    // on order and on the first event.
    QList<qint32> progress_;

    // filter() keeps entries that contain the text anywhere, not only at the start, so callers
    // pass tags such as "Nav:" that addresses here do not contain.
    QStringList matching(const QString& prefix) const { return events.filter(prefix); }
};

// The holder owns the view, and view is only a plain pointer into it, valid from init to cleanup.
// A test may change its view, dialogs or log freely, but requests counted by the server and state
// in the profile carry over to later tests.
class QtWebViewTest : public QObject {
    Q_OBJECT

    LoopbackHttpServer server;
    // Shared with the view, so a test can queue answers after the view has been built and read
    // back which boxes were shown.
    std::shared_ptr<ScriptedDialogs> dialogs;
    QWebEngineProfile* profile = nullptr;
    std::unique_ptr<QWidget> holder;
    QtWebView* view = nullptr;
    std::unique_ptr<EventLog> log;

    // The spy starts with this call, so only a load that finishes afterwards counts. Call it
    // straight after Navigate, with no events run in between, or the signal may already have
    // passed. A failed load also ends the wait, since the signal's success flag is not looked at.
    bool waitLoaded(int timeout = 10000) {
        QSignalSpy finished(view->engineView()->page(), &QWebEnginePage::loadFinished);
        return waitUntil([&] { return !finished.isEmpty(); }, timeout);
    }

    // Waits until the log holds an event starting with the prefix.
    bool waitFor(const QString& prefix, int timeout = 10000) {
        // Unlike waitLoaded this looks at the whole log, so an entry recorded before the call
        // satisfies it at once.
        return waitUntil([&] { return !log->matching(prefix).isEmpty(); }, timeout);
    }

private Q_SLOTS:
    void initTestCase() {
        test::failOnUnexpectedWarnings();
        QVERIFY(server.start());
        server.pagesFromTestData();
        server.page(QStringLiteral("/missing"), "<html><body>нет</body></html>", 404);
        // A profile made without a storage name is off the record, so these tests leave no
        // browsing data on disk. The application owns it, which lets it outlive the view of each
        // test.
        profile = new QWebEngineProfile(qApp);
    }

    void init() {
        test::failOnUnexpectedWarnings();
        dialogs = std::make_shared<ScriptedDialogs>();
        holder = std::make_unique<QWidget>();
        view =
            new QtWebView(holder.get(), dialogs, profile, QUrl(server.url(QStringLiteral("/b"))));
        holder->resize(640, 480);
        // The holder has no layout, so the view is given its size by hand.
        view->setGeometry(0, 0, 640, 480);
        holder->show();
        log = std::make_unique<EventLog>(view);
    }

    void cleanup() {
        // The log goes first, so it records nothing while the view is being torn down. Resetting
        // the holder then deletes the view as its child.
        log.reset();
        holder.reset();
    }

    void completesBareHostAndReportsTitleAndLocation() {
        view->Navigate(QStringLiteral("127.0.0.1:%1/a").arg(server.port()));
        QVERIFY(waitLoaded());
        QCOMPARE(view->LocationURL(), server.url(QStringLiteral("/a")));
        QCOMPARE(view->LocationName(), QStringLiteral("Страница А"));
        QVERIFY(waitFor(QStringLiteral("Nav:")));
        // Comparing the whole list also proves that one navigation raises exactly one completion.
        QCOMPARE(log->matching(QStringLiteral("Nav:")),
                 QStringList{QStringLiteral("Nav:") + server.url(QStringLiteral("/a"))});
        QVERIFY(log->events.first() == QStringLiteral("Begin"));
        // Either value is accepted as the end of the progress: 100 for full, or -1.
        QVERIFY(log->progress_.contains(100) || log->progress_.contains(-1));
        QVERIFY(log->matching(QStringLiteral("Error")).isEmpty());

        view->Navigate(QStringLiteral("localhost:%1/b").arg(server.port()));
        QVERIFY(waitLoaded());
        QCOMPARE(view->LocationURL(), QStringLiteral("http://localhost:%1/b").arg(server.port()));
    }

    void addressesWithASchemeStayAsTheyAre_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("loaded");
        // The surrounding spaces must be trimmed, while the query after the question mark is kept.
        QTest::newRow("https") << QStringLiteral(" https://a.test/x?q=1 ")
                               << QStringLiteral("https://a.test/x?q=1");
        QTest::newRow("about") << QStringLiteral("about:blank") << QStringLiteral("about:blank");
        QTest::newRow("bare host")
            << QStringLiteral("www.yandex.ru") << QStringLiteral("http://www.yandex.ru");
        // By URL syntax "localhost:" could be read as a scheme with "8765/b" as its path, so the
        // completion has to recognise a host and port here.
        QTest::newRow("host and port")
            << QStringLiteral("localhost:8765/b") << QStringLiteral("http://localhost:8765/b");
        QTest::newRow("single word") << QStringLiteral("router") << QStringLiteral("http://router");
        // In a URL an IPv6 address needs square brackets, otherwise its colons are confused with
        // the one before a port.
        QTest::newRow("bare IPv6 loopback")
            << QStringLiteral("::1") << QStringLiteral("http://[::1]");
        QTest::newRow("bare IPv6")
            << QStringLiteral("2001:db8::1") << QStringLiteral("http://[2001:db8::1]");
    }
    void addressesWithASchemeStayAsTheyAre() {
        QFETCH(QString, typed);
        QFETCH(QString, loaded);
        QCOMPARE(QtWebView::completeAddress(typed).toString(), loaded);
    }

    void addressWithASchemeThatCannotBeReachedIsAnErrorNotAnotherAddress() {
        // A Wikipedia search in a language that matches no code.
        const QString address = QStringLiteral("http://.wikipedia.org/wiki/Кот");
        view->Navigate(address);
        QVERIFY(waitFor(QStringLiteral("Error:")));
        QCOMPARE(log->matching(QStringLiteral("Error:")),
                 QStringList{QStringLiteral("Error:%1:0").arg(address)});
        runEventsFor(100);
        QVERIFY(!view->LocationURL().contains(QStringLiteral("http//")));
        // Here no completion follows the error, unlike the failed loads tested further down, which
        // complete at the failed address.
        QCOMPARE(log->matching(QStringLiteral("Nav:")), QStringList());
    }

    void refusedBackAndForwardCarryNumberAndDescription() {
        // A new view has no history, so both calls must be refused. The braces guarantee that
        // GoBack runs before GoForward.
        for (const WebCallResult& result : {view->GoBack(), view->GoForward()}) {
            QVERIFY(!result.ok);
            QCOMPARE(result.number, -2147467259);
            QVERIFY(!result.description.isEmpty());
        }
        view->Navigate(server.url(QStringLiteral("/a")));
        QVERIFY(waitLoaded());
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
        view->Navigate(a);
        QVERIFY(waitLoaded());
        // The completion may be logged after the load has finished, so the count is waited for.
        // Loading the same address twice must give two entries, not one.
        QVERIFY(waitUntil([&] { return log->matching(QStringLiteral("Nav:")).size() == 2; }));
        // Changing the hash loads no new document, yet it must be logged as a third navigation
        // with the fragment in its address.
        view->engineView()->page()->runJavaScript(QStringLiteral("location.hash='part'"));
        QVERIFY(waitUntil([&] { return log->matching(QStringLiteral("Nav:")).size() == 3; }));
        QCOMPARE(log->matching(QStringLiteral("Nav:")).last(),
                 QStringLiteral("Nav:") + a + QStringLiteral("#part"));
    }

    void popupIsRefusedThroughNewWindow2() {
        view->Navigate(server.url(QStringLiteral("/popup")));
        QVERIFY(waitFor(QStringLiteral("NewWindow")));
        QCOMPARE(view->LocationURL(), server.url(QStringLiteral("/popup")));
    }

    void pageCloseRequestRaisesWindowClosing() {
        view->Navigate(server.url(QStringLiteral("/close")));
        QVERIFY(waitFor(QStringLiteral("Closing")));
        QCOMPARE(log->matching(QStringLiteral("Closing")).size(), 1);
    }

    void pageScriptsSeeNoHostObject() {
        view->Navigate(server.url(QStringLiteral("/host-probe")));
        QVERIFY(waitLoaded());
        // The page reports through its title; the comma appears only once its script has put the
        // joined results there.
        QVERIFY(waitUntil([&] { return view->LocationName().contains(u','); }));
        QCOMPARE(view->LocationName(), QStringLiteral("undefined,undefined,undefined"));
    }

    void closeRequestWhileTheQuestionIsShownIsIgnored() {
        // The first request's question stays open for 400 ms; the page asks again at 150 ms.
        int questions = 0;
        // Running events inside the handler keeps the first request unanswered while the page goes
        // on. The request at 150 ms therefore arrives within the 400 ms of the first one and must
        // not raise the signal again, so the count stays at 1.
        connect(view, &WebView::WindowClosing, this, [&](bool, bool* cancel) {
            ++questions;
            *cancel = true;
            runEventsFor(400);
        });
        view->Navigate(server.url(QStringLiteral("/close-twice")));
        QVERIFY(waitUntil([&] { return questions > 0; }));
        // Leaves time for a request that was merely postponed to show up after the first question
        // has closed.
        runEventsFor(300);
        QCOMPARE(questions, 1);
    }

    void failedLoadsRaiseOneErrorThenCompleteAtTheFailedAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        // The .test domain is reserved and has no public hosts, so the lookup fails without
        // depending on a real site.
        QTest::newRow("no such host") << QStringLiteral("http://nonexistent.test/") << 0;
        // A port nobody listens on: the server's own port + 1000.
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(server.port() + 1000)
                                 << 0;
        QTest::newRow("http 404") << server.url(QStringLiteral("/missing")) << 404;
    }

    void failedLoadsRaiseOneErrorThenCompleteAtTheFailedAddress() {
        QFETCH(QString, address);
        QFETCH(int, status);
        view->Navigate(address);
        QVERIFY(waitFor(QStringLiteral("Nav:")));
        // Allows a second error or completion to arrive before the lists are compared; without it
        // a duplicate could go unnoticed.
        runEventsFor(300);
        QCOMPARE(log->matching(QStringLiteral("Error:")),
                 QStringList{QStringLiteral("Error:%1:%2").arg(address).arg(status)});
        QCOMPARE(log->matching(QStringLiteral("Nav:")),
                 QStringList{QStringLiteral("Nav:") + address});
        // The error must come first, so a listener knows of the failure by the time the completion
        // names the address.
        QVERIFY(log->events.indexOf(QStringLiteral("Nav:") + address) >
                log->events.indexOf(log->matching(QStringLiteral("Error:")).first()));
    }

    void stoppedLoadIsNoError() {
        // A page whose answer is held back: the load is still pending when it is stopped,
        // and Chromium ends it with ERR_ABORTED.
        server.page(QStringLiteral("/slow"), "<html><body>slow</body></html>");
        server.holdBack(QStringLiteral("/slow"));
        view->Navigate(server.url(QStringLiteral("/slow")));
        // Stopping only after the server has seen the request makes sure that a load in progress
        // is cut off, not one that never started.
        QVERIFY(waitUntil([&] { return server.requested.contains(QStringLiteral("/slow")); }));
        // Created before Stop, so the signal is caught even if stopping ends the load at once.
        QSignalSpy finished(view->engineView()->page(), &QWebEnginePage::loadFinished);
        view->Stop();
        QVERIFY(waitUntil([&] { return !finished.isEmpty(); }));
        QCOMPARE(finished.first().first().toBool(), false);
        server.release();
        // A normal load afterwards shows that the view still works and gives leftovers of the
        // stopped one time to appear. Only this load may be in the log.
        view->Navigate(server.url(QStringLiteral("/b")));
        QVERIFY(waitLoaded());
        runEventsFor(100);
        QCOMPARE(log->matching(QStringLiteral("Error")), QStringList());
        QCOMPARE(log->matching(QStringLiteral("Nav:")),
                 QStringList{QStringLiteral("Nav:") + server.url(QStringLiteral("/b"))});
    }

    void javaScriptBoxesUseTheProgramsDialogs() {
        dialogs->messageAnswers.enqueue(DialogAnswer::Ok); // alert
        dialogs->messageAnswers.enqueue(DialogAnswer::Ok); // confirm
        view->Navigate(server.url(QStringLiteral("/alert")));
        // The title becomes "yes" after the confirm box is accepted, so both boxes have been
        // answered by then.
        QVERIFY(waitUntil([&] { return view->LocationName() == u"yes"; }));
        QCOMPARE(dialogs->shown.size(), 2);
        QCOMPARE(dialogs->shown.first().text, QStringLiteral("привет"));
    }

    void pageThatOpensBoxAfterBoxCanBeSilenced() {
        // The first box offers no check, so this single answer is used by the second. After it the
        // page's confirm and prompt return "no" and "null" without a box, which is why only two
        // are recorded.
        dialogs->checkAnswers.enqueue(true); // ticked on the first box that offers it
        view->Navigate(server.url(QStringLiteral("/alert-loop")));
        QVERIFY(waitUntil([&] { return view->LocationName().contains(u','); }));
        // Confirm and prompt of the silenced page are cancelled without a box.
        QCOMPARE(view->LocationName(), QStringLiteral("no,null"));
        QCOMPARE(dialogs->shown.size(), 2);
        QCOMPARE(dialogs->shown[0].check, QString());
        QCOMPARE(dialogs->shown[1].check,
                 QStringLiteral("Запретить этой странице новые окна сообщений"));
        // The next navigation gives the page its boxes back.
        dialogs->messageAnswers.enqueue(DialogAnswer::Ok);
        dialogs->messageAnswers.enqueue(DialogAnswer::Ok);
        view->Navigate(server.url(QStringLiteral("/alert")));
        QVERIFY(waitUntil([&] { return view->LocationName() == u"yes"; }));
        // Two boxes before the silencing and two from this page make four.
        QCOMPARE(dialogs->shown.size(), 4);
    }

    void offlineBlocksNetworkRequests() {
        view->setOffline(true);
        QVERIFY(view->Offline());
        // Other tests have used this server already, so requests are compared with the count at
        // this point and not with zero.
        const int before = server.requested.size();
        view->Navigate(server.url(QStringLiteral("/b")));
        // The blocked load still finishes, as a failed one, and that is enough to end this wait.
        QVERIFY(waitLoaded());
        QCOMPARE(server.requested.size(), before);
        view->setOffline(false);
        view->Navigate(server.url(QStringLiteral("/b")));
        QVERIFY(waitLoaded());
        QCOMPARE(server.requested.size(), before + 1);
    }

    void survivesRendererCrash() {
        view->Navigate(server.url(QStringLiteral("/a")));
        QVERIFY(waitLoaded());
        const qint64 pid = view->engineView()->page()->renderProcessPid();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        // Looked up before the crash has been noticed, as no events have run since the kill. The
        // notice is thus a hidden child that already exists, and the crash only shows it.
        auto* notice = view->findChild<QWidget*>(QStringLiteral("CrashNotice"));
        QVERIFY(waitUntil([&] { return notice->isVisible(); }));
        // Navigating again must bring up a working renderer and hide the notice.
        view->Navigate(server.url(QStringLiteral("/b")));
        QVERIFY(waitLoaded());
        QCOMPARE(view->LocationName(), QStringLiteral("B"));
        QVERIFY(!notice->isVisible());
    }

    void persistentProfileKeepsNoAddressOnDisk() {
        // The program's own profile, in a data and cache folder of this test.
        QTemporaryDir home;
        // Set before the profile is asked for, since its storage path is derived from them.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        QWebEngineProfile* own = persistentWebProfile();
        // A disk cache would store entries together with their addresses, query included, so the
        // cache has to stay in memory.
        QCOMPARE(own->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
        QVERIFY(!own->isOffTheRecord());
        QCOMPARE(own->persistentCookiesPolicy(), QWebEngineProfile::AllowPersistentCookies);
        QVERIFY(own->persistentStoragePath().startsWith(home.path()));
        {
            // The block destroys the window and its view before the files are searched, so
            // anything written when a page closes is covered too.
            QWidget window;
            auto* ownView = new QtWebView(&window, dialogs, own, QUrl());
            QSignalSpy finished(ownView->engineView()->page(), &QWebEnginePage::loadFinished);
            // The password sits in the query of the address; "secret7" is the text looked for in
            // the files below.
            ownView->Navigate(server.url(QStringLiteral("/b")) +
                              QStringLiteral("?Login=ivan&Password=secret7"));
            QVERIFY(waitUntil([&] { return !finished.isEmpty(); }));
            runEventsFor(300);
        }
        QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("secret7"), qPrintable(file.fileName()));
        }
        // The folder is removed when this test returns, so later tests must not inherit paths into
        // it.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
    }

    void findBarCountsMatches() {
        view->Navigate(server.url(QStringLiteral("/find")));
        QVERIFY(waitLoaded());
        view->ShowFind();
        auto* text = view->findChild<QLineEdit*>(QStringLiteral("FindText"));
        auto* count = view->findChild<QLabel*>(QStringLiteral("FindCount"));
        QVERIFY(text->isVisible());
        // Setting the text is enough to start the search, with no Enter key. The answer comes from
        // the page later, so the label is waited for.
        text->setText(QStringLiteral("кот"));
        QVERIFY(waitUntil([&] { return count->text() == u"1 из 3"; }, 5000));
        QCOMPARE(count->text(), QStringLiteral("1 из 3"));
        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("FindBar"))->isVisible());
    }

    void zoomKeysAndTextSizeMultiply() {
        view->StepZoom(1);
        QCOMPARE(view->ZoomFactor(), 1.1);
        // Text size and zoom step are separate factors: size 4 gives 1.45, which multiplied by the
        // 1.1 of one step makes 1.595.
        QVERIFY(view->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DODEFAULT, 4).ok); // very large text
        QCOMPARE(view->ZoomFactor(), 1.45 * 1.1);
        view->StepZoom(0); // back to 100 %, the text size stays
        QCOMPARE(view->ZoomFactor(), 1.45);
        // Size 2 is a factor of 1, so a single step down leaves exactly 0.9.
        QVERIFY(view->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DODEFAULT, 2).ok);
        view->StepZoom(-1);
        QCOMPARE(view->ZoomFactor(), 0.9);
    }
};

VELMORA_WEBENGINE_TEST_MAIN(QtWebViewTest)
#include "tst_QtWebView.moc"
