// The page tools on a real web view, each against its reference in the same run:
// - the source window of a 5 MB page (read from the page, coloured) against setting the same
//   text without colours in the same kind of box;
// - the link list of a page with 100,000 anchors against one query of the page that only
//   collects their addresses.
// Each figure is the median of alternating runs; the program prints the ratios as measured.
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "pagetools/Frmhtml.h"
#include "pagetools/PageContentTools.h"
#include "pagetools/PageListWindow.h"
#include "pagetools/PagetoolsWindows.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "webengine/QtWebView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora;
using namespace velmora::pagetools;

namespace {

constexpr int Runs = 7;

class BenchBrowserWindow final : public BrowserWindow {
public:
    explicit BenchBrowserWindow(QWebEngineProfile* profile)
        : view_(new QtWebView(this, services().dialogs, profile, QUrl())) {
        resize(1000, 700);
        view_->setGeometry(0, 0, 1000, 700);
    }
    QtWebView* webView() const override { return view_; }

private:
    QtWebView* view_;
};

// About 5 MB of markup: paragraphs with tags, style blocks with braces, script blocks.
QByteArray largePage() {
    QByteArray body;
    int i = 0;
    while (body.size() < 5 * 1024 * 1024) {
        body += "<div class=\"item\" id=\"d" + QByteArray::number(i) + "\"><p>Абзац номер " +
                QByteArray::number(i) +
                " с <b>жирным</b> и <i>наклонным</i> текстом, ссылкой <a href=\"/p" +
                QByteArray::number(i) + "\">сюда</a>.</p>\n";
        if (i % 10 == 0)
            body += "<style>.c" + QByteArray::number(i) + " { color: red; margin: 0 }</style>\n";
        if (i % 25 == 0)
            body += "<script>var v" + QByteArray::number(i) +
                    " = { a: 1, b: [2, 3] }; function f() { return v; }</script>\n";
        body += "</div>\n";
        ++i;
    }
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>5 MB</title></head>"
           "<body>\n" +
           body + "</body></html>";
}

QByteArray manyAnchors() {
    QByteArray body;
    for (int i = 0; i < 100000; ++i)
        body += "<a href=\"/page" + QByteArray::number(i) + "?q=" + QByteArray::number(i * 7) +
                "\">ссылка " + QByteArray::number(i) + "</a>\n";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body +
           "</body></html>";
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Lays the whole document out, as the box does before it can scroll to the end.
void layOut(QTextEdit* box) {
    box->document()->pageCount();
}

} // namespace

int main(int argc, char** argv) {
    // Each figure as soon as it is known, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    program::prepareEnvironment();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);

    test::LoopbackHttpServer server;
    if (!server.start())
        return 1;
    const QByteArray large = largePage();
    server.page(QStringLiteral("/large.html"), large);
    server.page(QStringLiteral("/anchors.html"), manyAnchors());

    test::TestEnvironment env;
    auto* profile = new QWebEngineProfile(&app);
    registerPagetoolsWindows(registry());
    registry().registerMainWindow<BenchBrowserWindow>(
        [profile] { return std::make_unique<BenchBrowserWindow>(profile); });
    auto* main = static_cast<BenchBrowserWindow*>(mainWindow());
    main->show();
    QWebEnginePage* page = main->webView()->engineView()->page();
    const auto load = [&](const QString& path) {
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        main->webView()->Navigate(server.url(path));
        return finished.wait(60000);
    };

    // The source window.
    if (!load(QStringLiteral("/large.html")))
        return 1;
    auto* source = registry().show<Frmhtml>();
    QTextEdit plainBox;
    plainBox.setUndoRedoEnabled(false);
    plainBox.setLineWrapMode(QTextEdit::NoWrap);
    plainBox.resize(308, 210);
    plainBox.show();
    QString markup;
    std::vector<double> whole, colouring, plain, fetchAndPlain, wholeLaidOut, plainLaidOut;
    for (int run = 0; run < Runs; ++run) {
        source->showSource(QString());
        QElapsedTimer timer;
        timer.start();
        ShowPageSource();
        if (!waitUntil([&] { return !source->textBox()->document()->isEmpty(); }))
            return 1;
        whole.push_back(timer.nsecsElapsed() / 1e6);
        layOut(source->textBox());
        wholeLaidOut.push_back(timer.nsecsElapsed() / 1e6);
        markup = source->textBox()->toPlainText();

        plainBox.clear();
        timer.restart();
        plainBox.setPlainText(markup);
        plain.push_back(timer.nsecsElapsed() / 1e6);
        layOut(&plainBox);
        plainLaidOut.push_back(timer.nsecsElapsed() / 1e6);

        // The same reading of the page, then the text set without colours.
        plainBox.clear();
        bool read = false;
        timer.restart();
        main->webView()->RunScript(QStringLiteral("document.documentElement.innerHTML"), 60000,
                                   [&](const std::optional<QVariant>& result) {
                                       plainBox.setPlainText(result ? result->toString()
                                                                    : QString());
                                       read = true;
                                   });
        if (!waitUntil([&] { return read; }))
            return 1;
        fetchAndPlain.push_back(timer.nsecsElapsed() / 1e6);

        source->showSource(QString());
        timer.restart();
        source->showSource(markup);
        colouring.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("source window, %.1f MB of markup (%lld characters), median of %d runs:\n",
                large.size() / 1048576.0, static_cast<long long>(markup.size()), Runs);
    std::printf("  whole path (read from the page, coloured, set):  %8.1f ms\n", median(whole));
    std::printf("  reference: setPlainText of the same text:        %8.1f ms   ratio %.2f\n",
                median(plain), median(whole) / median(plain));
    std::printf("  reference: read from the page + setPlainText:    %8.1f ms   ratio %.2f\n",
                median(fetchAndPlain), median(whole) / median(fetchAndPlain));
    std::printf("  colouring and setting alone (no reading):        %8.1f ms   ratio %.2f to "
                "setPlainText\n",
                median(colouring), median(colouring) / median(plain));
    std::printf("  laid out whole: coloured %.1f ms, plain %.1f ms   ratio %.2f\n",
                median(wholeLaidOut), median(plainLaidOut),
                median(wholeLaidOut) / median(plainLaidOut));

    // The link list.
    if (!load(QStringLiteral("/anchors.html")))
        return 1;
    std::vector<double> links, query, queryJson;
    qsizetype collected = 0;
    for (int run = 0; run < Runs; ++run) {
        auto* list = registry().get<frmHREF>();
        list->hide();
        list->clear();
        QElapsedTimer timer;
        timer.start();
        ListPageLinks();
        if (!waitUntil([&] { return list->isVisible() && !list->entries().isEmpty(); }))
            return 1;
        links.push_back(timer.nsecsElapsed() / 1e6);
        if (list->entries().size() != 100000)
            return 1;

        bool done = false;
        timer.restart();
        main->webView()->RunScript(
            QStringLiteral("Array.from(document.querySelectorAll('a'), a => a.href)"), 60000,
            [&](const std::optional<QVariant>& result) {
                collected = result ? result->toList().size() : 0;
                done = true;
            });
        if (!waitUntil([&] { return done; }))
            return 1;
        query.push_back(timer.nsecsElapsed() / 1e6);

        done = false;
        timer.restart();
        main->webView()->RunScript(
            QStringLiteral(
                "JSON.stringify(Array.from(document.querySelectorAll('a'), a => a.href))"),
            60000, [&](const std::optional<QVariant>& result) {
                collected = result ? result->toString().size() : 0;
                done = true;
            });
        if (!waitUntil([&] { return done; }))
            return 1;
        queryJson.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("link list, 100,000 anchors, median of %d runs:\n", Runs);
    std::printf("  whole path (query, entries, list shown):         %8.1f ms\n", median(links));
    std::printf("  reference: one query collecting the addresses:   %8.1f ms   ratio %.2f\n",
                median(query), median(links) / median(query));
    std::printf("  reference: the same query, as one JSON string:   %8.1f ms   ratio %.2f\n",
                median(queryJson), median(links) / median(queryJson));
    registry().destroyAll();
    return collected > 0 ? 0 : 1;
}
