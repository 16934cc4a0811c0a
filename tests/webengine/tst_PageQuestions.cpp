/*
 * Loads pages from scripted loopback servers into the real web view and checks which questions it
 * asks, with what words, and what the page gets from the answer. Answers are queued in
 * ScriptedDialogs before the navigation that needs them; with an empty queue a question counts as
 * refused. Each test function starts with new dialogs and a new view, while the profile is shared
 * by them all, so what it remembers carries over between views and functions.
 */
#include "support/ScriptedDialogs.h"
#include "support/ScriptedHttpServer.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/QtWebView.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace velmora;
using velmora::test::ScriptedDialogs;
using velmora::test::ScriptedHttpServer;
using velmora::test::waitUntil;
using Kind = ScriptedDialogs::Shown::Kind;

namespace {

// The second word of the request line: "GET /geo HTTP/1.1" gives "/geo". A head without a space
// gives an empty path.
QByteArray pathOf(const QByteArray& head) {
    return head.split(' ').value(1);
}

} // namespace

// The questions the real web view asks about a page: certificates, sign-in, permissions.
class PageQuestionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir storage;
    QWebEngineProfile* profile = nullptr;
    std::shared_ptr<ScriptedDialogs> dialogs;
    // Owns the view as its child widget.
    std::unique_ptr<QWidget> holder;
    // Not owned: it dangles from the moment `holder` is reset until newView() sets it again.
    QtWebView* view = nullptr;

    QString title() const { return view->engineView()->page()->title(); }
    // Replacing `holder` destroys the former view along with its signal connections, so one view
    // exists at a time and title() reads the newest.
    QtWebView* newView() {
        holder = std::make_unique<QWidget>();
        view = new QtWebView(holder.get(), dialogs, profile, QUrl());
        holder->resize(400, 300);
        view->setGeometry(0, 0, 400, 300);
        holder->show();
        return view;
    }

private Q_SLOTS:
    void initTestCase() {
        test::failOnUnexpectedWarnings();
        QVERIFY(storage.isValid());
        // A named profile keeps data on disk, unlike an unnamed one. Its folders are moved into
        // the temporary one, which the sign-in test later searches for the password.
        profile = new QWebEngineProfile(QStringLiteral("questions"), qApp);
        profile->setPersistentStoragePath(storage.filePath(QStringLiteral("storage")));
        profile->setCachePath(storage.filePath(QStringLiteral("cache")));
    }

    void init() {
        test::failOnUnexpectedWarnings();
        // Comes before newView(), which hands these dialogs to the view.
        dialogs = std::make_shared<ScriptedDialogs>();
        newView();
    }

    // Runs after a failed check as well, so no view stays behind to load on into the next test.
    void cleanup() { holder.reset(); }

    // Refuses the certificate first and accepts it second: once accepted, it would no longer be
    // asked about. The count of boxes shown goes from one to two and then has to stay there.
    void selfSignedCertificateAsksAndIsTrustedUntilTheEnd() {
        ScriptedHttpServer server([](const QByteArray&) {
            return ScriptedHttpServer::answer("200 OK", "<title>защищено</title>");
        });
        server.useTestCertificate();
        QVERIFY(server.start());
        QStringList errors;
        connect(view, &WebView::NavigateError, this,
                [&](const QString& url, const QString&, int) { errors << url; });

        // Отмена (the default): the navigation fails as any other.
        view->Navigate(server.url(QStringLiteral("/")));
        // Nothing is queued, so the question is answered with Отмена and the load ends in
        // NavigateError.
        QVERIFY(waitUntil([&] { return !errors.isEmpty(); }));
        QCOMPARE(dialogs->shown.size(), 1);
        const auto& box = dialogs->last();
        QCOMPARE(box.kind, Kind::Question);
        QCOMPARE(box.title, QStringLiteral("Velmora"));
        QCOMPARE(box.choices,
                 (QStringList{QStringLiteral("Продолжить"), QStringLiteral("Отмена")}));
        QVERIFY2(box.text.contains(QStringLiteral("127.0.0.1")), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("неизвестным центром")), qPrintable(box.text));
        QVERIFY(title() != QStringLiteral("защищено"));

        // Продолжить: the page loads; later loads of the host, in any view, ask nothing.
        dialogs->questionAnswers.enqueue(true);
        view->Navigate(server.url(QStringLiteral("/again")));
        QVERIFY(waitUntil([&] { return title() == QStringLiteral("защищено"); }));
        QCOMPARE(dialogs->shown.size(), 2);
        // A new view starts without the expected title, so the wait below can be met only by its
        // own load.
        newView();
        view->Navigate(server.url(QStringLiteral("/third")));
        QVERIFY(waitUntil([&] { return title() == QStringLiteral("защищено"); }));
        QCOMPARE(dialogs->shown.size(), 2);
    }

    // The server answers 401 until the request carries the right header. The wrong password
    // therefore brings a second 401 and a second box, whose answer lets the page load.
    void basicSignInAsksAgainAfterAWrongPasswordAndKeepsNothing() {
        // The header Basic sign-in sends: base64 of "name:password", here over UTF-8 bytes, so the
        // test also holds the view to that encoding for Cyrillic.
        const QByteArray right = "Basic " + QByteArray("анна:верный-пароль-42").toBase64();
        const auto signInPage = [&](const QByteArray& head) {
            if (head.contains("Authorization: " + right))
                return ScriptedHttpServer::answer("200 OK", "<title>вошли</title>");
            // A browser shows the body of a 401 when the user gives no password, so this title
            // marks a cancelled sign-in.
            return ScriptedHttpServer::answer("401 Unauthorized", "<title>нужен вход</title>",
                                              "WWW-Authenticate: Basic realm=\"Archive 2026\"\r\n");
        };
        ScriptedHttpServer server(signInPage);
        QVERIFY(server.start());
        dialogs->signInAnswers.enqueue({true, QStringLiteral("анна"), QStringLiteral("неверный")});
        dialogs->signInAnswers.enqueue(
            {true, QStringLiteral("анна"), QStringLiteral("верный-пароль-42")});
        view->Navigate(server.url(QStringLiteral("/private")));
        QVERIFY(waitUntil([&] { return title() == QStringLiteral("вошли"); }));
        QCOMPARE(dialogs->shown.size(), 2);
        for (const auto& box : dialogs->shown) {
            QCOMPARE(box.kind, Kind::SignIn);
            QVERIFY2(box.text.contains(QStringLiteral("127.0.0.1")) &&
                         box.text.contains(QStringLiteral("«Archive 2026»")),
                     qPrintable(box.text));
        }
        // Отмена: the server's own page. (Another server: Chromium keeps the answer for the
        // site in memory while the profile lives.)
        ScriptedHttpServer other(signInPage);
        QVERIFY(other.start());
        // Both queued answers are used up, so this box is cancelled.
        view->Navigate(other.url(QStringLiteral("/private")));
        QVERIFY(waitUntil([&] { return title() == QStringLiteral("нужен вход"); }));
        QCOMPARE(dialogs->last().kind, Kind::SignIn);

        // Nothing of the password in any file of the profile.
        holder.reset();
        QDirIterator files(storage.path(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The password is sought in both forms it takes on the way: as typed, in UTF-8, and
            // inside the base64 pair of the header.
            QVERIFY2(!bytes.contains("верный-пароль-42") &&
                         !bytes.contains(QByteArray("анна:верный-пароль-42").toBase64()),
                     qPrintable(file.fileName()));
        }
    }

    // Times how soon an answer reaches the page, for a refusal and for a permission, and then
    // checks that a remembered permission is not asked for again. Plain HTTP will do here, since
    // browsers count loopback as a secure origin, which both features require.
    void permissionsAreAskedAndAnsweredAtOnce() {
        ScriptedHttpServer server([](const QByteArray& head) {
            const QByteArray path = pathOf(head);
            if (path == "/geo")
                return ScriptedHttpServer::answer(
                    "200 OK", "<script>navigator.geolocation.getCurrentPosition("
                              "p => document.title = 'geo:ok', e => document.title = 'geo:' + "
                              "e.code);</script>");
            // Any path but /geo gets this page, so /notify and /notify-again run the same script
            // at different addresses.
            return ScriptedHttpServer::answer("200 OK",
                                              "<script>Notification.requestPermission().then("
                                              "r => document.title = 'notif:' + r);</script>");
        });
        QVERIFY(server.start());
        // Refused (the default): the page's error callback, at once.
        view->Navigate(server.url(QStringLiteral("/geo")));
        QVERIFY(waitUntil([&] { return !dialogs->shown.isEmpty(); }));
        // Starts once the box has been shown, so it measures the way from the answer to the page
        // and not the loading.
        QElapsedTimer answered;
        answered.start();
        // Code 1 is the Geolocation API's "permission denied"; 2 would mean no position and 3 a
        // timeout. The wait allows more than the second checked below, so that a slow answer is
        // reported with its time.
        QVERIFY(waitUntil([&] { return title() == QStringLiteral("geo:1"); }, 5000));
        QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed())));
        const auto& box = dialogs->last();
        QCOMPARE(box.kind, Kind::Question);
        QCOMPARE(box.choices,
                 (QStringList{QStringLiteral("Разрешить"), QStringLiteral("Запретить")}));
        QCOMPARE(box.check, QStringLiteral("Запомнить для этого сайта до выхода из программы"));
        QVERIFY2(box.text.contains(QStringLiteral("где вы находитесь")) &&
                     box.text.contains(server.url(QString())),
                 qPrintable(box.text));

        // Allowed and remembered: the next request of the site asks nothing.
        dialogs->questionAnswers.enqueue(true);
        // Ticks the box that remembers the answer; the "yes" alone would cover just this request.
        dialogs->checkAnswers.enqueue(true);
        view->Navigate(server.url(QStringLiteral("/notify")));
        QVERIFY(waitUntil([&] { return dialogs->shown.size() == 2; }));
        answered.restart();
        QVERIFY(waitUntil([&] { return title() == QStringLiteral("notif:granted"); }, 5000));
        QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed())));
        QCOMPARE(
            dialogs->last().text,
            QStringLiteral("Сайт %1 хочет показывать уведомления.").arg(server.url(QString())));
        view->Navigate(server.url(QStringLiteral("/notify-again")));
        // The page before left the same title, so the address has to match too; without it the
        // wait could end before the new page has asked.
        QVERIFY(waitUntil([&] {
            return title() == QStringLiteral("notif:granted") &&
                   view->LocationURL().endsWith(u"again");
        }));
        QCOMPARE(dialogs->shown.size(), 2);
    }
};

// Supplies main(), which sets Chromium's flags before the application object exists.
VELMORA_WEBENGINE_TEST_MAIN(PageQuestionsTest)
#include "tst_PageQuestions.moc"
