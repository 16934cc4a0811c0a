// The page tools on a real web view, each against its reference in the same run:
// - the source window of a 5 MB page, from the click until the coloured text is on screen,
//   against reading the same markup from the page and setting it without colours into the
//   same kind of box until it is on screen; then Ctrl+End, a scroll to the middle and a search
//   in each box, each until the box has been painted;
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
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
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

// Runs the action, then the event loop until the widget has been painted while `ready` holds;
// the milliseconds from the start of the action, nothing after a minute.
class PaintSeen final : public QObject {
public:
    PaintSeen(QWidget* widget, std::function<bool()> ready)
        : widget_(widget)
        , ready_(std::move(ready)) {
        widget_->installEventFilter(this);
    }
    ~PaintSeen() override { widget_->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint && ready_())
            seen_ = true;
        return false;
    }

private:
    QWidget* widget_;
    std::function<bool()> ready_;
    bool seen_ = false;
};

std::optional<double> untilPainted(
    QWidget* widget, const std::function<void()>& action,
    std::function<bool()> ready = [] { return true; }) {
    PaintSeen paint(widget, std::move(ready));
    QElapsedTimer timer;
    timer.start();
    action();
    if (!waitUntil([&] { return paint.seen(); }))
        return std::nullopt;
    return timer.nsecsElapsed() / 1e6;
}

// The moves a reader makes in a long text, each until the box shows its result.
struct Moves {
    std::vector<double> end, middle, find, miss;
};

bool move(QPlainTextEdit* box, const QString& needle, Moves& moves) {
    QWidget* view = box->viewport();
    const auto end =
        untilPainted(view, [box] { QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier); });
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    const auto middle = untilPainted(view, [box] {
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
    });
    box->moveCursor(QTextCursor::Start);
    bool found = false;
    const auto find = untilPainted(view, [&] { found = box->find(needle); });
    // A text that is not there: the whole text is searched.
    box->moveCursor(QTextCursor::Start);
    QElapsedTimer timer;
    timer.start();
    const bool missed = !box->find(QStringLiteral("нет такого текста"));
    moves.miss.push_back(timer.nsecsElapsed() / 1e6);
    if (!end || !middle || !find || !found || !missed)
        return false;
    moves.end.push_back(*end);
    moves.middle.push_back(*middle);
    moves.find.push_back(*find);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Each figure as soon as it is known, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // On a display (Xvfb as well) the windows are real ones; without one, offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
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

    // The source window, and beside it a box of the same kind and size without colours.
    if (!load(QStringLiteral("/large.html")))
        return 1;
    auto* source = registry().show<Frmhtml>();
    QPlainTextEdit* box = source->textBox();
    QPlainTextEdit plainBox;
    plainBox.setReadOnly(true);
    plainBox.setTextInteractionFlags(box->textInteractionFlags());
    plainBox.setUndoRedoEnabled(false);
    plainBox.setLineWrapMode(QPlainTextEdit::NoWrap);
    plainBox.resize(box->size());
    plainBox.show();
    if (!QTest::qWaitForWindowExposed(source) || !QTest::qWaitForWindowExposed(&plainBox))
        return 1;
    // A line in the middle of the page, to be found.
    const QString needle = QStringLiteral("id=\"d%1\"").arg(large.count("<div") / 2);
    QString markup;
    std::vector<double> whole, colouring, plain, fetchAndPlain;
    Moves sourceMoves, plainMoves;
    const auto hasText = [](QPlainTextEdit* edit) {
        return [edit] { return !edit->document()->isEmpty(); };
    };
    for (int run = 0; run < Runs; ++run) {
        source->showSource(QString());
        waitUntil([] { return false; }, 50);
        const auto shown = untilPainted(
            box->viewport(), [] { ShowPageSource(); }, hasText(box));
        if (!shown)
            return 1;
        whole.push_back(*shown);
        markup = box->toPlainText();
        if (!move(box, needle, sourceMoves))
            return 1;

        // The same reading of the page, then the text set without colours.
        plainBox.clear();
        waitUntil([] { return false; }, 50);
        const auto plainShown = untilPainted(
            plainBox.viewport(),
            [&] {
                main->webView()->RunScript(QStringLiteral("document.documentElement.innerHTML"),
                                           60000, [&](const std::optional<QVariant>& result) {
                                               plainBox.setPlainText(result ? result->toString()
                                                                            : QString());
                                           });
            },
            hasText(&plainBox));
        if (!plainShown)
            return 1;
        fetchAndPlain.push_back(*plainShown);
        if (!move(&plainBox, needle, plainMoves))
            return 1;

        // The text alone, without the reading.
        plainBox.clear();
        QElapsedTimer timer;
        timer.start();
        plainBox.setPlainText(markup);
        plain.push_back(timer.nsecsElapsed() / 1e6);
        source->showSource(QString());
        timer.restart();
        source->showSource(markup);
        colouring.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("source window, %.1f MB of markup (%lld characters), median of %d runs, each "
                "until the box is painted:\n",
                large.size() / 1048576.0, static_cast<long long>(markup.size()), Runs);
    std::printf("  window shown (read from the page, coloured):      %8.1f ms\n", median(whole));
    std::printf("  reference: read + setPlainText, no colours:       %8.1f ms   ratio %.2f "
                "(goal at most 2)\n",
                median(fetchAndPlain), median(whole) / median(fetchAndPlain));
    std::printf("  colours and text set alone / setPlainText alone:  %8.1f / %.1f ms   ratio "
                "%.2f\n",
                median(colouring), median(plain), median(colouring) / median(plain));
    std::printf("  | move (goal at most 100 ms) | source window ms | plain box ms |\n");
    std::printf("  | Ctrl+End | %.1f | %.1f |\n", median(sourceMoves.end), median(plainMoves.end));
    std::printf("  | scroll to the middle | %.1f | %.1f |\n", median(sourceMoves.middle),
                median(plainMoves.middle));
    std::printf("  | find a line in the middle | %.1f | %.1f |\n", median(sourceMoves.find),
                median(plainMoves.find));
    std::printf("  | find a text that is not there (no paint) | %.1f | %.1f |\n",
                median(sourceMoves.miss), median(plainMoves.miss));
    std::printf("  slowest of %d runs: Ctrl+End %.1f, middle %.1f, find %.1f ms\n", Runs,
                *std::max_element(sourceMoves.end.begin(), sourceMoves.end.end()),
                *std::max_element(sourceMoves.middle.begin(), sourceMoves.middle.end()),
                *std::max_element(sourceMoves.find.begin(), sourceMoves.find.end()));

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
