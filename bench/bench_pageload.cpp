// The content filter's cost on a page: a page of 300 small resources (pictures, style sheets,
// scripts) served on loopback, loaded in the real web view with blocking on (Debian's EasyList
// and EasyPrivacy, element hiding included) and with no filter at all, taking turns.
//
//   bench_pageload [ROUNDS] [WARMUPS] [LIST...]
//
// Prints the medians, minima and maxima of both, their ratio, and the requests the server saw
// in each mode (the same page must cost the same requests).

#include "app/Program.h"
#include "contentfilter/FilterEngine.h"
#include "contentfilter/FilterState.h"
#include "support/ScriptedDialogs.h"
#include "webengine/ContentFilterInterceptor.h"
#include "webengine/VelmoraPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// Splits into 50 style sheets, 50 scripts and, as the remaining 200, pictures. The 100 that
// pageHtml() subtracts is the sum of its first two loop bounds, so the three change together.
constexpr int Resources = 300;

// Each resource gets an address of its own, so that the browser has to ask for every one. The
// folders in these addresses must match the prefixes Server tests, or a resource is answered with
// the page's HTML.
QByteArray pageHtml() {
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>page</title>";
    for (int i = 0; i < 50; ++i)
        html += "<link rel=\"stylesheet\" href=\"/static/css/s" + QByteArray::number(i) + ".css\">";
    for (int i = 0; i < 50; ++i)
        html += "<script src=\"/static/js/lib" + QByteArray::number(i) + ".js\"></script>";
    html += "</head><body><h1>Новости</h1>";
    for (int i = 0; i < Resources - 100; ++i)
        html += "<div class=\"item\"><img src=\"/static/img/photo" + QByteArray::number(i) +
                ".png\" width=\"8\" height=\"8\"><p>Paragraph " + QByteArray::number(i) +
                "</p></div>";
    return html + "</body></html>";
}

// HTTP/1.1 with keep-alive on its own thread, as a real server is apart from the browser.
class Server final : public QTcpServer {
public:
    // Counted on the server's thread and read on the main thread between loads, hence atomic.
    std::atomic<int> requests = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        // This runs on the server's thread, where the socket must live to share it with its
        // parent. The parent link is also how main() finds the sockets still open at the end.
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        // One buffer for each connection, kept alive by the lambda that holds it, since a request
        // may arrive in pieces over several reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            qsizetype end;
            // Answers every complete request head and keeps the rest: after "GET /a HTTP/1.1", a
            // blank line and "GET /b", the first is answered and "GET /b" waits for more bytes.
            // Request bodies are not expected.
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                // "GET /static/css/s3.css HTTP/1.1" gives the middle part. A head without a space
                // gives an empty path, which falls through to the page.
                const QByteArray path = head.split(' ').value(1);
                ++requests;
                QByteArray body;
                QByteArray type = "text/html; charset=utf-8";
                if (path.startsWith("/static/css/")) {
                    body = ".item { margin: 1px }";
                    type = "text/css";
                } else if (path.startsWith("/static/js/")) {
                    body = "window.loaded = (window.loaded || 0) + 1;";
                    type = "text/javascript";
                } else if (path.startsWith("/static/img/")) {
                    body =
                        QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUl"
                                               "EQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
                    type = "image/png";
                } else {
                    // Any other path gets the page, so the query main() adds to the address needs
                    // no handling here.
                    body = page_;
                }
                // The length tells the browser where the body ends, as the connection stays open.
                // Without no-store, later rounds could be served from the cache and cost fewer
                // requests.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                              "\r\nCache-Control: no-store\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    const QByteArray page_ = pageHtml();
};

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 10, 12,
// 14, 20 gives 13. At least one value is required.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One load of the page on `profile`, in milliseconds from the request to loadFinished.
double loadOnce(QWebEngineProfile* profile, const QUrl& url) {
    // View and page are new for each load and made before the clock starts, so their construction
    // is not in the figure.
    QWebEngineView view;
    view.resize(1024, 768);
    view.show();
    auto* page = new velmora::VelmoraPage(profile, &view,
                                          std::make_shared<velmora::test::ScriptedDialogs>());
    view.setPage(page);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    // Ends the wait if loadFinished never comes; ok then stays false. The time is returned either
    // way, and the message on stderr marks it.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    page->load(url);
    loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!ok)
        std::fprintf(stderr, "a load failed or took over a minute\n");
    // The page is detached and deleted here because it must not outlive its profile, which belongs
    // to main().
    view.setPage(nullptr);
    delete page;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    // The environment has to be complete before QApplication and the web engine start. A platform
    // already chosen by the caller is kept, as are the caller's Chromium flags.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page is on a name of its own: EasyList turns generic hiding off on 127.0.0.1 and
    // localhost, and a real page has it.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") +
                                              " --host-resolver-rules=\"MAP news.example "
                                              "127.0.0.1\"");
    velmora::program::prepareEnvironment();
    QApplication app(argc, argv);
    // The arguments go by position: "5 1 my.txt" means 5 rounds, 1 warm-up and my.txt in place of
    // both default lists, so naming a list requires both numbers first.
    const QStringList args = app.arguments().mid(1);
    const int rounds = args.value(0, QStringLiteral("15")).toInt();
    const int warmups = args.value(1, QStringLiteral("2")).toInt();
    QStringList listFiles = args.mid(2);
    if (listFiles.isEmpty()) {
        const QString folder = QStringLiteral(
            "/usr/share/chromium/extensions/ublock-origin/assets/thirdparties/easylist/");
        listFiles = {folder + QStringLiteral("easylist.txt"),
                     folder + QStringLiteral("easyprivacy.txt")};
    }
    std::vector<velmora::contentfilter::ListText> lists;
    for (const QString& name : listFiles) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            return 1;
        }
        lists.push_back({name.toStdString(), file.readAll().toStdString()});
    }
    // The engine is built once, ahead of all loads, so parsing the lists is not part of any
    // measured time.
    auto state = std::make_shared<velmora::contentfilter::FilterState>();
    state->setEngine(velmora::contentfilter::FilterEngine::build(lists));

    Server server;
    QThread serverThread;
    // The move comes before listening, so that the listening socket is set up on the thread that
    // will serve it.
    server.moveToThread(&serverThread);
    serverThread.start();
    bool listening = false;
    // Blocks until the server's thread has run the call, so the result and the port can be read
    // right after it. Port 0 lets the system pick a free one.
    QMetaObject::invokeMethod(
        &server, [&] { listening = server.listen(QHostAddress::LocalHost, 0); },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const QString base = QStringLiteral("http://news.example:%1/news").arg(server.serverPort());

    // The two profiles differ only in the filter installed on this one, so the ratio shows the
    // filter's cost.
    QWebEngineProfile blocking;
    velmora::installContentFilter(&blocking, state);
    QWebEngineProfile open;
    std::vector<double> on;
    std::vector<double> off;
    int requestsOn = 0;
    int requestsOff = 0;
    for (int round = 0; round < warmups + rounds; ++round) {
        // Taking turns, the first of each round alternating, so neither mode gets the warmer
        // machine.
        for (int turn = 0; turn < 2; ++turn) {
            // Round 0 loads filtered then open, round 1 open then filtered, and so on.
            const bool filtered = (round + turn) % 2 == 0;
            const QUrl url(base + QStringLiteral("?round=%1&filtered=%2").arg(round).arg(filtered));
            // Loads run one after another, so the growth of the counter during a load is counted
            // as that load's requests.
            const int before = server.requests;
            const double ms = loadOnce(filtered ? &blocking : &open, url);
            if (round < warmups)
                continue;
            (filtered ? on : off).push_back(ms);
            (filtered ? requestsOn : requestsOff) += server.requests - before;
        }
    }
    const double medianOn = median(on);
    const double medianOff = median(off);
    std::printf("page of %d resources on loopback, %d rounds after %d warm-ups\n", Resources,
                rounds, warmups);
    std::printf("blocking off: median %.1f ms, min %.1f, max %.1f, %d requests a load\n", medianOff,
                *std::min_element(off.begin(), off.end()),
                *std::max_element(off.begin(), off.end()), requestsOff / rounds);
    std::printf("blocking on:  median %.1f ms, min %.1f, max %.1f, %d requests a load\n", medianOn,
                *std::min_element(on.begin(), on.end()), *std::max_element(on.begin(), on.end()),
                requestsOn / rounds);
    // A ratio of 1.02 is, for example, 204 ms with blocking against 200 ms without.
    std::printf("on / off: %.3f (goal <= 1.02); the page's hiding sheet: %zu bytes\n",
                medianOn / medianOff, state->engine()->hidingStyleSheet(base.toStdString()).size());
    // The server's sockets go on its thread, and the server comes back to this one to end.
    QMetaObject::invokeMethod(
        &server,
        [&] {
            // An object can be moved only from the thread it lives on, so this too runs over
            // there, while that thread's event loop still turns.
            server.close();
            qDeleteAll(server.findChildren<QTcpSocket*>());
            server.moveToThread(app.thread());
        },
        Qt::BlockingQueuedConnection);
    // The thread must have finished before its QThread is destroyed, so quit() is followed by
    // wait().
    serverThread.quit();
    serverThread.wait();
    return 0;
}
