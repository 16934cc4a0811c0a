/*
 * Runs the session file and its keeper through crash, recovery and orderly end, with fake web
 * views and scripted dialog answers in a fresh environment per test. A test first writes the file
 * a previous run would have left and queues the user's answer, then startAndChooseProfile()
 * installs the keeper and opens a profile, which brings the question and the windows. Results are
 * read back from the recorded dialogs, the calls the fake views received and the file the keeper
 * writes. The window registry is shared by the tests, so cleanup() has to detach what a test
 * hooked into it.
 */
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "history/HistoryWindows.h"
#include "shell/FirstStart.h"
#include "shell/Form1.h"
#include "shell/SessionFile.h"
#include "shell/SessionKeeper.h"
#include "shell/ShellWindows.h"
#include "shell/frmUsers.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"
#include "support/Warnings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

using namespace velmora;
using velmora::test::TestEnvironment;
using velmora::test::waitUntil;

Q_DECLARE_METATYPE(velmora::SessionWindow)

namespace {

// The fields are the main flag, geometry, maximized flag, address and history stream. Both flags
// differ between the two windows, so swapped flags or windows would show up after a round trip.
const QList<SessionWindow> TwoWindows = {
    {true, QRect(10, 20, 800, 600), false, QStringLiteral("http://a.test/2"), "history of A"},
    {false, QRect(300, 40, 640, 480), true, QStringLiteral("http://b.test/"), "history of B"},
};

} // namespace

// The session kept while the program runs and offered back after a crash, and the private
// window that keeps nothing, on fake web views.
class SessionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Set by startAndChooseProfile() and deleted in cleanup(); it stays null in tests that only
    // encode and decode.
    SessionKeeper* keeper = nullptr;

    QString sessionPath() const { return env->file(SessionFileName); }
    // Gives bare file names, not paths, which is the form env->readFile() takes and the dialog
    // text quotes.
    QStringList asideFiles() const {
        return QDir(env->folder())
            .entryList({SessionFileName + QStringLiteral(".refused-*")}, QDir::Files);
    }
    // Keeps the registry's order, which the tests rely on when they take index 0 for the main
    // window and the last index for the newest. Hidden windows are left out.
    QList<Form1*> browserWindows() const {
        QList<Form1*> found;
        for (Window* window : registry().windows())
            if (auto* browser = qobject_cast<Form1*>(window); browser && browser->isVisible())
                found << browser;
        return found;
    }
    // A start: the keeper reads what the last run left, the user picks profile 1.
    void startAndChooseProfile() {
        // The session file and the queued dialog answer must be in place before this call, because
        // the question is asked and answered before it returns.
        keeper = SessionKeeper::install(registry());
        registry().get<frmUsers>()->openProfile(1);
    }

private Q_SLOTS:
    // Registration is done once, since the registry outlives the single tests.
    void initTestCase() {
        velmora::test::failOnUnexpectedWarnings();
        registerShellWindows(registry());
        registerHistoryWindows(registry());
    }

    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<TestEnvironment>();
        // Marks the first start as already answered, so its window doesn't come up among the
        // dialogs and windows counted here.
        FirstStart(env->settings()).recordAnswer();
    }

    void cleanup() {
        env.reset();
        delete keeper;
        keeper = nullptr;
        // An empty listener replaces the one filed under "session", so that none left from this
        // test is called when the next one creates windows.
        registry().setCreationListener(QStringLiteral("session"), {});
    }

    void fileRoundTripsAndRefusesWhatIsNotWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        const QByteArray good = encodeSession(TwoWindows);
        QTest::newRow("whole") << good << true;
        QTest::newRow("cut in the windows") << good.left(good.size() / 2) << false;
        QTest::newRow("cut in the digest") << good.chopped(5) << false;
        QTest::newRow("mark only") << good.left(16) << false;
        QByteArray altered = good;
        // Flips a single bit and leaves the length alone, so a check of the size would not notice
        // the damage.
        altered[40] = char(altered[40] ^ 0x20);
        QTest::newRow("one byte changed") << altered << false;
        QTest::newRow("someone else's file") << QByteArray("[General]\nkey=value\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void fileRoundTripsAndRefusesWhatIsNotWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        const SessionRead read = decodeSession(bytes);
        QCOMPARE(read.windows.has_value(), whole);
        // Exactly one of the two results is filled: windows for a whole file, an error text for a
        // refused one. The early return below keeps the test from dereferencing the empty
        // optional.
        QCOMPARE(read.error.isEmpty(), whole);
        if (!whole)
            return;
        QCOMPARE(read.windows->size(), 2);
        const SessionWindow& second = read.windows->at(1);
        QCOMPARE(second.geometry, QRect(300, 40, 640, 480));
        QVERIFY(second.maximized && !second.main);
        QCOMPARE(second.history, QByteArray("history of B"));
    }

    void passwordsAreNeverKept() {
        const QString signIn = QStringLiteral("http://mail.test/login?Login=bob&Password=secret");
        // In the address only the password's value is masked and the login stays, whereas the
        // history stream is dropped whole. The second call, with no credentials in its addresses,
        // shows that a harmless stream is kept unchanged.
        const SessionWindow kept =
            keptWindow(true, {}, false, signIn, "stream with secret",
                       {QStringLiteral("http://a.test/"), QStringLiteral("http://bob:pw@b.test/")});
        QCOMPARE(kept.address, QStringLiteral("http://mail.test/login?Login=bob&Password=***"));
        QVERIFY(kept.history.isEmpty());
        QVERIFY(!encodeSession({kept}).contains("secret"));
        QCOMPARE(keptWindow(true, {}, false, QStringLiteral("http://a.test/"), "stream",
                            {QStringLiteral("http://a.test/")})
                     .history,
                 QByteArray("stream"));
    }

    void yesBringsTheWindowsBackWithTheirHistories() {
        env->writeFile(SessionFileName, encodeSession(TwoWindows));
        env->dialogs().messageAnswers.enqueue(DialogAnswer::Yes);
        startAndChooseProfile();
        QCOMPARE(env->dialogs().texts(),
                 QStringList{QStringLiteral("Velmora завершилась аварийно. Восстановить окна?")});
        const QList<Form1*> windows = browserWindows();
        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows[0], mainWindow());
        auto* mainView = qobject_cast<test::FakeWebView*>(windows[0]->webView());
        auto* furtherView = qobject_cast<test::FakeWebView*>(windows[1]->webView());
        // The history is put back; the start page is not loaded over it.
        QCOMPARE(mainView->calls, QStringList{QStringLiteral("RestoreHistory:history of A")});
        QCOMPARE(furtherView->calls, QStringList{QStringLiteral("RestoreHistory:history of B")});
        // Only the main window's rectangle is compared; the other was kept maximized, so its place
        // on screen need not be the stored one.
        QCOMPARE(windows[0]->geometry(), QRect(10, 20, 800, 600));
        // The windows are kept again, within a second.
        QFile::remove(sessionPath());
        // The file was removed just before, so its presence proves a new write and not the one
        // planted at the start. It is decoded as soon as it exists, so it must appear whole.
        QVERIFY(waitUntil([&] { return QFile::exists(sessionPath()); }, 3000));
        const SessionRead read = decodeSession(env->readFile(SessionFileName));
        QVERIFY(read.windows);
        QCOMPARE(read.windows->size(), 2);
        QVERIFY(read.windows->at(0).main);
        // The orderly end removes the file.
        keeper->finish();
        QVERIFY(!QFile::exists(sessionPath()));
    }

    void noDropsThemAndStartsAsToday() {
        env->writeFile(SessionFileName, encodeSession(TwoWindows));
        env->dialogs().messageAnswers.enqueue(DialogAnswer::No);
        startAndChooseProfile();
        QCOMPARE(browserWindows().size(), 1);
        auto* view = qobject_cast<test::FakeWebView*>(mainWindow()->webView());
        // One navigation is the ordinary start page, loaded because no history was put back.
        QCOMPARE(view->navigated.size(), 1);
        QVERIFY(!view->calls.join(u' ').contains(QStringLiteral("RestoreHistory")));
        // What is written now is this run's one window, not the old two.
        QVERIFY(waitUntil(
            [&] {
                // The old file may still be there with its two windows, so the wait looks at the
                // number of windows and not at mere existence.
                const SessionRead read = decodeSession(env->readFile(SessionFileName));
                return read.windows && read.windows->size() == 1;
            },
            3000));
    }

    void cutFileIsRefusedInWordsAndKeptAside() {
        const QByteArray whole = encodeSession(TwoWindows);
        const QByteArray cut = whole.left(whole.size() - 40);
        env->writeFile(SessionFileName, cut);
        // No answer is queued: a damaged file leads to a single message and not to the question
        // about restoring.
        startAndChooseProfile();
        const QStringList texts = env->dialogs().texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Окна прошлого сеанса не восстановлены: ")),
                 qPrintable(texts[0]));
        QCOMPARE(browserWindows().size(), 1); // nothing half-restored
        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), 1);
        QVERIFY(texts[0].contains(aside[0]));
        // The damaged bytes are kept exactly as found, under the name given in the message.
        QCOMPARE(env->readFile(aside[0]), cut);
    }

    void privateWindowKeepsNothing() {
        startAndChooseProfile();
        Form1* main = static_cast<Form1*>(mainWindow());
        QVERIFY(!main->isPrivate());
        // Ctrl+Shift+N in the main window.
        auto* key = main->findChild<QAction*>(QStringLiteral("mnuPrivateWindow"));
        QVERIFY(key);
        QCOMPARE(key->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
        // Triggers the action directly, so the key combination is checked on its own above.
        key->trigger();
        QList<Form1*> windows = browserWindows();
        QCOMPARE(windows.size(), 2);
        Form1* secret = windows[1];
        QVERIFY(secret->isPrivate());
        QCOMPARE(secret->windowTitle(), QStringLiteral("Velmora — приватное окно"));
        auto* box = secret->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        QCOMPARE(box->lineEdit()->palette().color(QPalette::Base),
                 QColor(config::PrivateAddressColour));
        auto* view = qobject_cast<test::FakeWebView*>(secret->webView());
        // Gives the private window a visited address; without it, the search for "secret" in the
        // journal below would prove nothing.
        view->completeNavigation(QStringLiteral("http://secret.test/page"));
        // A link it opens in a window of its own stays private.
        Q_EMIT view->OpenInNewWindow(QStringLiteral("http://secret.test/other"));
        windows = browserWindows();
        QCOMPARE(windows.size(), 3);
        QVERIFY(windows[2]->isPrivate());
        // Writes at once instead of waiting for the keeper's own turn. Three windows are open, but
        // only the main one may be in the file.
        keeper->writeNow();
        QVERIFY(!env->readFile(QStringLiteral("RaVod.vtl")).contains("secret"));
        const SessionRead read = decodeSession(env->readFile(SessionFileName));
        QVERIFY(read.windows);
        QCOMPARE(read.windows->size(), 1);
    }
};

// Makes a main() with a full QApplication, which the real windows in these tests need.
QTEST_MAIN(SessionTest)
#include "tst_Session.moc"
