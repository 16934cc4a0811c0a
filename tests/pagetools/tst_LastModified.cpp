/*
 * Checks how the Last-Modified header of a page becomes a message, first as a plain text rule and
 * then along the whole path: address in the fake view, HTTP fetch, recorded dialog. The answers
 * come from local servers: a real nginx, a scripted loopback server, and bare sockets that delay
 * or trickle their data. Fetching is asynchronous, so the tests wait for a dialog or a callback
 * and do not read a result straight after the call. The environment that records the dialogs is
 * rebuilt by init for every test.
 */
#include "app/MainWindow.h"
#include "pagetools/LastModified.h"
#include "support/FakeBrowserWindow.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

using namespace velmora;
using namespace velmora::pagetools;
using namespace Qt::StringLiterals;

namespace {

// The expected text is this prefix followed by the header, with its first three characters
// exchanged for a Russian weekday where they name one.
const QString DatePrefix = u"Дата последнего обновления страницы: "_s;
// Expected when the server answered without the header. It is compared character by character,
// including the CR LF between its two lines.
const QString Notice = u"Невозможно узнать последнее обноление страницы.\r\n"
                       u"Скорее всего эта страница создана скриптом"_s;

// nginx serving a folder on a free loopback port, with a configuration of its own.
class Nginx {
public:
    // Returns false when nginx is not installed, a file or port cannot be had, the process does
    // not start, or five rounds end without a listening server. The caller then skips its test.
    bool start(const QString& root) {
        // Given a list of folders, findExecutable searches that list and not PATH.
        const QString nginx = QStandardPaths::findExecutable(u"nginx"_s, {u"/usr/sbin"_s});
        if (nginx.isEmpty())
            return false;
        // The probe finds a free port but has to release it before nginx can bind it. Another
        // process may take it in between; nginx then exits and the next round tries a new port.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            port_ = probe.serverPort();
            probe.close();
            const QString conf = dir_.filePath(u"nginx.conf"_s);
            QFile file(conf);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            const QString d = dir_.path();
            // The pid file and temporary paths are set inside the test's own folder, so an
            // ordinary user can start nginx. When started as root, nginx would by default give its
            // worker an unprivileged account, which cannot enter folders private to their owner;
            // hence the extra user line. The remaining markers are filled in order, %3 with the
            // port and %4 with the root.
            file.write(QStringLiteral("%1worker_processes 1;\npid %2/nginx.pid;\n"
                                      "events { worker_connections 16; }\n"
                                      "http { access_log off; client_body_temp_path %2/b; "
                                      "proxy_temp_path %2/p; fastcgi_temp_path %2/f; "
                                      "uwsgi_temp_path %2/u; scgi_temp_path %2/s;\n"
                                      "server { listen 127.0.0.1:%3; root %4; } }\n")
                           .arg(::geteuid() == 0 ? u"user root;\n"_s : QString(), d)
                           .arg(port_)
                           .arg(root)
                           .toUtf8());
            // Closing flushes the configuration to disk before nginx reads it.
            file.close();
            // With the daemon mode off, nginx stays in the foreground and process_ is the server
            // itself. As a daemon, the started process would exit at once, and neither its state
            // nor terminate() would reach the server.
            process_.start(nginx, {u"-p"_s, d, u"-e"_s, d + u"/error.log"_s, u"-c"_s, conf, u"-g"_s,
                                   u"daemon off;"_s});
            if (!process_.waitForStarted(5000))
                return false;
            const bool listening = QTest::qWaitFor(
                [this] {
                    // A process that has ended also stops the wait, which saves the rest of the
                    // five seconds. The state is therefore tested again after the wait.
                    if (process_.state() != QProcess::Running)
                        return true;
                    QTcpSocket socket;
                    socket.connectToHost(QHostAddress::LocalHost, port_);
                    return socket.waitForConnected(100);
                },
                5000);
            if (listening && process_.state() == QProcess::Running)
                return true;
            // A QProcess cannot be started again while it is still running.
            stop();
        }
        return false;
    }

    // Asks politely first and kills after five seconds. Does nothing if the process is not
    // running, so the destructor may call it after a failed start or an earlier stop.
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    ~Nginx() { stop(); }

    QString url(const QString& path) const {
        return u"http://127.0.0.1:%1%2"_s.arg(port_).arg(path);
    }

private:
    // Declared before process_, so the folder is removed after the process object is gone.
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace

class LastModifiedTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> env;

    // The cast is unchecked and relies on init having registered FakeBrowserWindow as the main
    // window.
    test::FakeWebView* view() const {
        return static_cast<test::FakeBrowserWindow*>(mainWindow())->webView();
    }

    // Shows the last-modified message of the address and returns its text.
    QString messageFor(const QString& address) {
        view()->url = address;
        // Dialogs pile up over several calls within one test, so a new one is recognised by the
        // count growing. Failures come back as bracketed texts, which then appear in the caller's
        // comparison.
        const qsizetype before = env->dialogs().shown.size();
        ShowLastModified();
        if (!QTest::qWaitFor([&] { return env->dialogs().shown.size() > before; }, 35000))
            return u"(no message)"_s;
        const auto& box = env->dialogs().last();
        if (box.title != u"Velmora"_s || box.buttons != DialogButtons::Ok ||
            box.icon != DialogIcon::None)
            return u"(wrong box)"_s;
        return box.text;
    }

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<test::TestEnvironment>();
        test::FakeBrowserWindow::registerAsMainWindow();
    }

    void cleanup() { env.reset(); }

    void textRule_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("text");
        // The same date follows all seven weekdays, although it fits just one of them: the rule
        // looks at the first three characters and does not check the calendar. "Mon" plus this
        // rest must give "Понедельник, 19 Dec 2026 10:20:30 GMT".
        const QString rest = u", 19 Dec 2026 10:20:30 GMT"_s;
        const std::pair<QString, QString> days[] = {
            {u"Mon"_s, u"Понедельник"_s}, {u"Tue"_s, u"Вторник"_s}, {u"Wed"_s, u"Среда"_s},
            {u"Thu"_s, u"Четверг"_s},     {u"Fri"_s, u"Пятница"_s}, {u"Sat"_s, u"суббота"_s},
            {u"Sun"_s, u"воскресенье"_s},
        };
        for (const auto& [english, russian] : days)
            QTest::newRow(qPrintable(english)) << english + rest << DatePrefix + russian + rest;
        QTest::newRow("no header") << QString() << Notice;
        // Not one of the seven: its first three characters stay where the weekday would be.
        QTest::newRow("small letters") << u"sat"_s + rest << DatePrefix + u"sat"_s + rest;
        QTest::newRow("a date alone") << u"19 Dec 2026"_s << DatePrefix + u"19 Dec 2026"_s;
        QTest::newRow("short") << u"Mo"_s << DatePrefix + u"Mo"_s;
    }

    void textRule() {
        QFETCH(QString, header);
        QFETCH(QString, text);
        // A null string means an answer without the header and gives the notice. No value at all
        // means no answer and gives an empty text.
        QCOMPARE(lastModifiedText(header), text);
        QCOMPARE(lastModifiedText(std::nullopt), QString());
    }

    void staticFileOfARealServerGivesItsDate() {
        QTemporaryDir root;
        QFile page(root.filePath(u"page.html"_s));
        QVERIFY(page.open(QIODevice::WriteOnly));
        // Written before the file time is set, because a later write would move the modification
        // time that nginx reports.
        page.write(QByteArray(200000, 'x'));
        // A Saturday.
        QVERIFY(page.setFileTime(QDateTime(QDate(2026, 12, 19), QTime(10, 20, 30), Qt::UTC),
                                 QFileDevice::FileModificationTime));
        page.close();
        // A temporary folder is private to its owner at first; this lets other accounts list and
        // enter it.
        QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther);
        Nginx nginx;
        if (!nginx.start(root.path()))
            QSKIP("nginx (nginx-light) is needed to serve a static file");
        // nginx sends "Sat, 19 Dec 2026 10:20:30 GMT". The closing dot belongs to the message, not
        // to lastModifiedText.
        QCOMPARE(messageFor(nginx.url(u"/page.html"_s)),
                 DatePrefix + u"суббота, 19 Dec 2026 10:20:30 GMT."_s);
    }

    void headersOfAServerOfOurOwn() {
        test::LoopbackHttpServer server;
        QVERIFY(server.start());
        // Header names are the same whatever their case.
        server.page(u"/monday"_s, "<p>x</p>", 200,
                    "last-modified: Mon, 21 Dec 2026 08:00:00 GMT\r\n");
        server.page(u"/script"_s, "<p>made by a script</p>");
        server.page(u"/gone"_s, "<p>gone</p>", 404,
                    "Last-Modified: Sun, 20 Dec 2026 08:00:00 GMT\r\n");
        QCOMPARE(messageFor(server.url(u"/monday"_s)),
                 DatePrefix + u"Понедельник, 21 Dec 2026 08:00:00 GMT."_s);
        QCOMPARE(messageFor(server.url(u"/script"_s)), Notice + u'.');
        // An error page is an answer of the server too.
        QCOMPARE(messageFor(server.url(u"/gone"_s)),
                 DatePrefix + u"воскресенье, 20 Dec 2026 08:00:00 GMT."_s);
    }

    void noAnswerGivesADotAlone() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // The port was free a moment ago and is closed again, so a connection to it is refused.
        // The text is then empty and the message's dot is all that remains.
        const quint16 port = closed.serverPort();
        closed.close();
        QCOMPARE(messageFor(u"http://127.0.0.1:%1/"_s.arg(port)), u"."_s);
        QCOMPARE(messageFor(u"about:blank"_s), u"."_s);
        QCOMPARE(messageFor(QString()), u"."_s);
    }

    void aPageThatTricklesPastTheTimeLimitFails() {
        // Headers at once, then a byte now and then: the limit is on the whole fetch.
        QTcpServer slow;
        QVERIFY(slow.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket*> peers;
        QTimer drip;
        // The handlers capture locals by reference. Their senders are locals too, so the
        // connections end with them.
        connect(&slow, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* peer = slow.nextPendingConnection();
            peer->write("HTTP/1.0 200 OK\r\nLast-Modified: Fri, 18 Dec 2026 12:00:00 GMT\r\n"
                        "Content-Length: 100000\r\n\r\n");
            peers << peer;
        });
        connect(&drip, &QTimer::timeout, this, [&] {
            for (QTcpSocket* peer : peers)
                peer->write("x");
        });
        // One byte every 20 ms would need over half an hour for the promised 100000. A limit on
        // idle time would start anew with each byte, while the limit of 300 given below runs out
        // regardless.
        drip.start(20);
        LastModifiedFetcher fetcher(nullptr, 300);
        // The outer optional tells whether the callback has run, the inner one whether the fetch
        // succeeded.
        std::optional<std::optional<QString>> answer;
        QElapsedTimer clock;
        clock.start();
        fetcher.fetch(u"http://127.0.0.1:%1/"_s.arg(slow.serverPort()),
                      [&](const std::optional<QString>& header) { answer = header; });
        QVERIFY(fetcher.busy());
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        // The header had been sent at the start, yet a fetch cut off by the limit reports no
        // answer.
        QCOMPARE(*answer, std::nullopt);
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(!fetcher.busy());
    }

    void aSecondClickWaitsForTheFirst() {
        // A server that takes the request and answers only when told.
        QTcpServer slow;
        QVERIFY(slow.listen(QHostAddress::LocalHost, 0));
        // Becomes null by itself if the socket is deleted.
        QPointer<QTcpSocket> peer;
        connect(&slow, &QTcpServer::newConnection, this,
                [&] { peer = slow.nextPendingConnection(); });
        view()->url = u"http://127.0.0.1:%1/slow"_s.arg(slow.serverPort());
        ShowLastModified();
        // Once the request has arrived, the first fetch is certainly under way when the second
        // call comes.
        QVERIFY(QTest::qWaitFor([&] { return peer && peer->bytesAvailable() > 0; }, 5000));
        QCOMPARE(mainWindow()->cursor().shape(), Qt::BusyCursor);
        ShowLastModified();
        QTest::qWait(50);
        QVERIFY(env->dialogs().shown.isEmpty());
        // The promised length matches the two bytes of the body, so the answer is complete before
        // the connection closes.
        peer->write("HTTP/1.0 200 OK\r\nLast-Modified: Fri, 18 Dec 2026 12:00:00 GMT\r\n"
                    "Content-Length: 2\r\n\r\nok");
        peer->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return !env->dialogs().shown.isEmpty(); }, 5000));
        // Leaves time for a second message to turn up. The count must stay at one: the second
        // click is dropped, not queued.
        QTest::qWait(100);
        QCOMPARE(env->dialogs().shown.size(), 1);
        QCOMPARE(env->dialogs().last().text, DatePrefix + u"Пятница, 18 Dec 2026 12:00:00 GMT."_s);
        QCOMPARE(mainWindow()->cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(LastModifiedTest)
#include "tst_LastModified.moc"
