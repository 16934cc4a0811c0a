// The journal as its user meets it: the journal window opened and painted, then its drop-down
// list opened and painted and scrolled to its last row, at 10 k to 5 M lines written in UTF-8
// and in Windows-1251, each against one read of the same file with a count of its line ends in
// the same run. Then typing into the address box over a large journal, and one journal line
// per navigation, on an empty journal and on a large one, against a bare open-write-close of
// the same bytes. Last, the memory of a whole session over 1 M and 5 M lines against one over
// an empty journal, and the suggestions' time key by key, against the goals.
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "history/HistoryWindows.h"
#include "history/JournalFile.h"
#include "history/frmLib.h"
#include "shell/AddressSuggestions.h"
#include "shell/FirstStart.h"
#include "shell/Form1.h"
#include "shell/ShellWindows.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace velmora;

namespace {

enum class Encoding { Utf8, Windows1251 };

const char* nameOf(Encoding encoding) {
    return encoding == Encoding::Utf8 ? "UTF-8" : "Windows-1251";
}

// Lines as a browser writes them: a few thousand sites, one Cyrillic word in every address.
void writeJournal(const QString& path, qsizetype lines, Encoding encoding) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    const QByteArray word =
        encoding == Encoding::Utf8
            ? QStringLiteral("статья").toUtf8()
            : QByteArray(QStringEncoder("windows-1251").encode(QStringLiteral("статья")));
    QByteArray block;
    for (qsizetype i = 0; i < lines; ++i) {
        block += "http://www.site" + QByteArray::number(i % 5000) + ".ru/news/" + word +
                 "?id=" + QByteArray::number(i) + "\r\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Counts the paint events of some widgets.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(const std::vector<QWidget*>& widgets)
        : widgets_(widgets.begin(), widgets.end())
        , painted_(widgets.size(), false) {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    ~PaintWatch() override {
        for (const QPointer<QWidget>& widget : widgets_)
            if (widget)
                widget->removeEventFilter(this);
    }
    // Runs the event loop until every widget has been painted since the last call.
    bool wait() {
        QElapsedTimer timer;
        timer.start();
        while (std::find(painted_.begin(), painted_.end(), false) != painted_.end()) {
            if (timer.elapsed() > 30'000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::fill(painted_.begin(), painted_.end(), false);
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (size_t i = 0; i < widgets_.size(); ++i)
                if (widgets_[i] == watched)
                    painted_[i] = true;
        return false;
    }

private:
    std::vector<QPointer<QWidget>> widgets_;
    std::vector<bool> painted_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Row {
    double read = 0, window = 0, list = 0, scroll = 0;
    double fileMiB = 0, memoryMiB = 0, budgetMiB = 0;
};

Row measure(qsizetype lines, Encoding encoding) {
    test::TestEnvironment env;
    const QString path = env.file(QStringLiteral("RaVod.vtl"));
    writeJournal(path, lines, encoding);
    const qint64 fileSize = QFile(path).size();
    const int runs = lines <= 100'000 ? 7 : lines <= 1'000'000 ? 5 : 3;
    std::vector<double> reads, windows, lists, scrolls, memory;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                std::abort();
            const QByteArray bytes = file.readAll();
            qsizetype count = 0;
            for (const char *at = bytes.constData(), *end = at + bytes.size();
                 (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))) !=
                 nullptr;
                 ++at)
                ++count;
            if (count != lines)
                std::abort();
        }
        reads.push_back(milliseconds(timer));

        const qint64 before = residentBytes();
        timer.start();
        auto* window = registry().get<frmLib>();
        auto* box = window->findChild<QComboBox*>(QStringLiteral("cboHref"));
        PaintWatch shown({box, window->findChild<QPushButton*>(QStringLiteral("UserControl13"))});
        window->show();
        if (!shown.wait())
            std::abort();
        windows.push_back(milliseconds(timer));
        if (box->count() != lines)
            std::abort();

        QAbstractItemView* view = box->view();
        PaintWatch dropped({view->viewport()});
        timer.start();
        box->showPopup();
        if (!dropped.wait())
            std::abort();
        lists.push_back(milliseconds(timer));

        timer.start();
        QTest::keyClick(view, Qt::Key_End);
        if (!dropped.wait() || view->currentIndex().row() != lines - 1)
            std::abort();
        scrolls.push_back(milliseconds(timer));
        memory.push_back(double(residentBytes() - before) / (1 << 20));

        box->hidePopup();
        registry().destroyAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    Row row;
    row.read = median(reads);
    row.window = median(windows);
    row.list = median(lists);
    row.scroll = median(scrolls);
    row.fileMiB = double(fileSize) / (1 << 20);
    row.memoryMiB = *std::max_element(memory.begin(), memory.end());
    row.budgetMiB = double(fileSize + 16 * lines) / (1 << 20);
    return row;
}

// The journal window without a journal: what opening it costs whatever the journal's size.
double emptyWindow() {
    test::TestEnvironment env;
    std::vector<double> windows;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto* window = registry().get<frmLib>();
        PaintWatch shown({window->findChild<QComboBox*>(QStringLiteral("cboHref")),
                          window->findChild<QPushButton*>(QStringLiteral("UserControl13"))});
        window->show();
        if (!shown.wait())
            std::abort();
        windows.push_back(milliseconds(timer));
        registry().destroyAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return median(windows);
}

void openingTable(const std::vector<qsizetype>& sizes) {
    // Fonts, styles and the first windows of the process are no part of any row.
    measure(1000, Encoding::Utf8);
    std::printf("The journal window opened and painted without a journal: %.1f ms\n",
                emptyWindow());
    std::printf("Journal window and its drop-down list (median of 3-7 runs; memory: the largest "
                "growth of the process's resident memory)\n\n");
    std::printf("| lines | encoding | file MiB | read + count ms | window ms | window / read | "
                "list ms | list to last row ms | memory MiB | file + 16 B a line MiB |\n");
    std::printf("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1251})
        for (const qsizetype lines : sizes) {
            const Row row = measure(lines, encoding);
            std::printf("| %lld | %s | %.1f | %.1f | %.1f | %.2f | %.1f | %.1f | %.1f | %.1f |\n",
                        static_cast<long long>(lines), nameOf(encoding), row.fileMiB, row.read,
                        row.window, row.window / row.read, row.list, row.scroll, row.memoryMiB,
                        row.budgetMiB);
            std::fflush(stdout);
        }
}

// Typing into the address box of the browser window over a large journal, as a user does it:
// a click into the box and the text typed at once (the journal is read when the box takes the
// focus), and the same text typed again while the box keeps the focus. For each: the time each
// key takes on the user-interface thread, and the time from the last key until the list is
// painted on screen (or, when nothing matches, until the search has answered).
struct Typing {
    double keyMean = 0, keyMost = 0, seen = 0;
    int rows = 0;
};

// Types the text into the box key by key and waits until its suggestions are seen.
std::optional<Typing> typeAndSee(QComboBox* box, const QString& typed) {
    auto* suggestions = box->findChild<AddressSuggestions*>();
    QListWidget* popup = suggestions->popup();
    QSignalSpy shown(suggestions, &AddressSuggestions::shown);
    PaintWatch painted({popup->viewport()});
    std::vector<double> keys;
    QElapsedTimer timer;
    for (const QChar c : typed) {
        timer.start();
        if (c.unicode() < 0x80)
            QTest::keyClicks(box, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        keys.push_back(milliseconds(timer));
    }
    timer.start();
    // An answer to a text the box no longer holds is dropped unseen: the first one is the
    // answer to the whole text.
    if (shown.isEmpty() && !shown.wait(60'000))
        return std::nullopt;
    if (popup->isVisible() && !painted.wait())
        return std::nullopt;
    Typing result;
    result.seen = milliseconds(timer);
    for (const double key : keys)
        result.keyMean += key / double(keys.size());
    result.keyMost = *std::max_element(keys.begin(), keys.end());
    result.rows = popup->isVisible() ? popup->count() : 0;
    return result;
}

// The browser window over a journal of `lines` lines in UTF-8, shown and active, the About
// window answered on an earlier start (it would take the focus); nothing when it never
// became active.
BrowserWindow* openBrowserOver(test::TestEnvironment& env, qsizetype lines) {
    FirstStart(env.settings()).recordAnswer();
    if (lines > 0)
        writeJournal(env.file(QStringLiteral("RaVod.vtl")), lines, Encoding::Utf8);
    registerShellWindows(registry());
    BrowserWindow* main = mainWindow();
    main->show();
    main->activateWindow();
    return QTest::qWaitForWindowActive(main) ? main : nullptr;
}

bool suggestionsTable(const std::vector<qsizetype>& sizes) {
    std::printf("\nSuggestions in the address box (journal in UTF-8; key: the key's handling on "
                "the user-interface thread; seen: from the last key until the list is painted)\n"
                "a) clicked into the box and typed at once; b) typed again in the box\n\n");
    std::printf("| lines | typed | a) key ms, mean | a) key ms, most | a) seen ms | b) seen ms "
                "| rows |\n");
    std::printf("|---:|---|---:|---:|---:|---:|---:|\n");
    for (const qsizetype lines : sizes) {
        if (lines < 100'000)
            continue;
        test::TestEnvironment env;
        BrowserWindow* main = openBrowserOver(env, lines);
        if (main == nullptr) {
            std::fprintf(stderr, "bench_journal: the browser window never became active\n");
            return false;
        }
        auto* box = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        QWidget* elsewhere = main->webView();
        const QString cases[] = {
            QStringLiteral("w"),           // no prefix match: every line is looked at
            QStringLiteral("site49"),      // prefix matches among the newest lines
            QStringLiteral("id=12345"),    // matches deep in the journal only
            QStringLiteral("zzz"),         // no match: every line is looked at
            QStringLiteral("статья?id=9"), // beyond ASCII: lines with "?id=9" are decoded
            QStringLiteral("статья")       // beyond ASCII only: every line is decoded
        };
        for (const QString& typed : cases) {
            // The user was elsewhere in the window and clicks into the box.
            elsewhere->setFocus(Qt::MouseFocusReason);
            box->lineEdit()->clear();
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
            if (!box->hasFocus()) {
                std::fprintf(stderr, "bench_journal: the address box did not take the focus\n");
                return false;
            }
            const std::optional<Typing> first = typeAndSee(box, typed);
            // The user selects the text and deletes it, which closes the list.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Backspace);
            const std::optional<Typing> again =
                first ? typeAndSee(box, typed) : std::optional<Typing>();
            if (!again) {
                std::fprintf(stderr,
                             "bench_journal: no suggestions for \"%s\" over %lld lines within "
                             "60 s\n",
                             qUtf8Printable(typed), static_cast<long long>(lines));
                return false;
            }
            std::printf("| %lld | %s | %.2f | %.2f | %.1f | %.1f | %d |\n",
                        static_cast<long long>(lines), qUtf8Printable(typed), first->keyMean,
                        first->keyMost, first->seen, again->seen, again->rows);
            std::fflush(stdout);
        }
    }
    return true;
}

// One line per navigation: through the browser window's handler (address box and journal), the
// address box's new text alone, the journal's append alone, and a bare open, write and close of
// the same bytes.
void appendTable() {
    constexpr int Navigations = 20'000;
    std::printf("\nOne journal line per navigation (%d lines, mean per line)\n\n", Navigations);
    std::printf(
        "| journal before | navigation handler us | address box text us | journal append us "
        "| open-write-close us |\n");
    std::printf("|---:|---:|---:|---:|---:|\n");
    // The first round only warms the process up (fonts, the first windows); it is not printed.
    bool warmUp = true;
    for (const qsizetype existing : {qsizetype(0), qsizetype(0), qsizetype(5'000'000)}) {
        test::TestEnvironment env;
        const QString path = env.file(QStringLiteral("RaVod.vtl"));
        if (existing > 0)
            writeJournal(path, existing, Encoding::Utf8);
        registerShellWindows(registry());
        // The journal line is written by the journal's listener of the browser windows.
        registerHistoryWindows(registry());
        auto* main = registry().get<Form1>();
        auto* view = static_cast<test::FakeWebView*>(main->webView());

        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Navigations; ++i)
            view->completeNavigation(QStringLiteral("http://www.site.ru/page%1").arg(i));
        const double handler = double(timer.nsecsElapsed()) / 1e3 / Navigations;

        auto* box = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        timer.start();
        for (int i = 0; i < Navigations; ++i)
            box->setEditText(QStringLiteral("http://www.site.ru/page%1").arg(i));
        const double boxText = double(timer.nsecsElapsed()) / 1e3 / Navigations;

        timer.start();
        for (int i = 0; i < Navigations; ++i)
            appendJournalLine(QStringLiteral("http://www.site.ru/page%1").arg(i));
        const double append = double(timer.nsecsElapsed()) / 1e3 / Navigations;

        const QByteArray file = QFile::encodeName(path);
        timer.start();
        for (int i = 0; i < Navigations; ++i) {
            const QByteArray line = "http://www.site.ru/page" + QByteArray::number(i) + "\r\n";
            const int fd =
                ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, line.constData(), size_t(line.size())) != line.size())
                std::abort();
            ::close(fd);
        }
        const double bare = double(timer.nsecsElapsed()) / 1e3 / Navigations;
        if (std::exchange(warmUp, false))
            continue;
        std::printf("| %lld lines | %.1f | %.1f | %.1f | %.1f |\n",
                    static_cast<long long>(existing), handler, boxText, append, bare);
        std::fflush(stdout);
    }
}

// The process's proportional set size: what it costs the machine, its shares of file pages
// and libraries included.
qint64 proportionalBytes() {
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Waits until the answer to the text typed is seen: painted when it has rows, answered when not.
bool waitForAnswer(AddressSuggestions* suggestions, QSignalSpy& shown, PaintWatch& painted) {
    if (shown.isEmpty() && !shown.wait(60'000))
        return false;
    return !suggestions->popup()->isVisible() || painted.wait();
}

// One browsing session over a journal of `lines` lines, in a process of its own: the browser
// window shown, its address box clicked and searched through (every line looked at once), the
// journal window opened with its list dropped down to its last row. Prints the process's PSS.
int memoryChild(qsizetype lines) {
    test::TestEnvironment env;
    registerHistoryWindows(registry());
    BrowserWindow* main = openBrowserOver(env, lines);
    if (main == nullptr)
        return 2;
    auto* box = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
    auto* suggestions = box->findChild<AddressSuggestions*>();
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    for (const QString& typed : {QStringLiteral("zzz"), QStringLiteral("site49")}) {
        box->lineEdit()->clear();
        QSignalSpy shown(suggestions, &AddressSuggestions::shown);
        PaintWatch painted({suggestions->popup()->viewport()});
        QTest::keyClicks(box, typed);
        if (!waitForAnswer(suggestions, shown, painted))
            return 3;
    }
    auto* journal = registry().show<frmLib>();
    auto* list = journal->findChild<QComboBox*>(QStringLiteral("cboHref"));
    // An empty list does not drop down.
    if (lines > 0) {
        PaintWatch dropped({list->view()->viewport()});
        list->showPopup();
        if (!dropped.wait())
            return 4;
        QTest::keyClick(list->view(), Qt::Key_End);
        if (!dropped.wait() || list->count() != lines)
            return 5;
    }
    std::printf("%lld %lld\n", static_cast<long long>(proportionalBytes()),
                static_cast<long long>(QFile(env.file(QStringLiteral("RaVod.vtl"))).size()));
    return 0;
}

// The PSS of a session over an empty journal and over large ones, each in a fresh process.
bool memoryTable() {
    // PSS and file size in MiB; a negative PSS when the session failed.
    const auto session = [](qsizetype lines) -> std::pair<double, double> {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--memory-child=%1").arg(lines)});
        if (!child.waitForFinished(600'000) || child.exitCode() != 0)
            return {-1, 0};
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        return {figures.value(0).toDouble() / (1 << 20), figures.value(1).toDouble() / (1 << 20)};
    };
    std::printf("\nMemory of a session (browser window, address box searched through, journal "
                "window dropped down to its last row), PSS of a fresh process each\n\n");
    std::printf("| lines | file MiB | PSS MiB | above an empty journal MiB | goal MiB | before "
                "(issue 34) MiB |\n|---:|---:|---:|---:|---:|---:|\n");
    const double empty = session(0).first;
    if (empty < 0)
        return false;
    std::printf("| 0 | 0 | %.1f | | | |\n", empty);
    for (const auto& [lines, before] : {std::pair<qsizetype, const char*>{1'000'000, "-"},
                                        std::pair<qsizetype, const char*>{5'000'000, "289"}}) {
        const auto [pss, fileMiB] = session(lines);
        if (pss < 0)
            return false;
        std::printf("| %lld | %.0f | %.1f | %.1f | %s | %s |\n", static_cast<long long>(lines),
                    fileMiB, pss, pss - empty, lines == 5'000'000 ? "64" : "-", before);
        std::fflush(stdout);
    }
    return true;
}

// The time from each key to its suggestions seen, key by key as a user types, over a large
// journal: the median and the slowest key of each text.
bool perKeyTable() {
    std::printf("\nSuggestions key by key (journal in UTF-8; from the key until its list is "
                "painted or its empty answer is in; goal: 20 ms)\n\n");
    std::printf("| lines | typed | keys | median ms | slowest ms | within 20 ms |\n"
                "|---:|---|---:|---:|---:|---|\n");
    for (const qsizetype lines : {qsizetype(1'000'000), qsizetype(5'000'000)}) {
        test::TestEnvironment env;
        BrowserWindow* main = openBrowserOver(env, lines);
        if (main == nullptr)
            return false;
        auto* box = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        auto* suggestions = box->findChild<AddressSuggestions*>();
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        for (const QString& typed :
             {QStringLiteral("www.site4999"), QStringLiteral("news/"), QStringLiteral("id=123456"),
              QStringLiteral("zzz"), QStringLiteral("статья")}) {
            box->lineEdit()->clear();
            std::vector<double> keys;
            for (const QChar c : typed) {
                QSignalSpy shown(suggestions, &AddressSuggestions::shown);
                PaintWatch painted({suggestions->popup()->viewport()});
                QElapsedTimer timer;
                timer.start();
                if (c.unicode() < 0x80)
                    QTest::keyClicks(box, QString(c));
                else
                    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
                if (!waitForAnswer(suggestions, shown, painted))
                    return false;
                keys.push_back(milliseconds(timer));
            }
            const double slowest = *std::max_element(keys.begin(), keys.end());
            std::printf("| %lld | %s | %zu | %.1f | %.1f | %s |\n", static_cast<long long>(lines),
                        qUtf8Printable(typed), keys.size(), median(keys), slowest,
                        slowest <= 20 ? "yes" : "no");
            std::fflush(stdout);
        }
        registry().destroyAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // On a display (Xvfb as well) the windows are real ones; without one, offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes about raising windows are no part of the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    // --lines=N measures one journal size only; --appends-only skips the journal window;
    // --memory-only prints the memory and key-by-key tables only.
    std::vector<qsizetype> sizes{10'000, 100'000, 1'000'000, 5'000'000};
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString& argument : arguments)
        if (argument.startsWith(QStringLiteral("--memory-child=")))
            return memoryChild(argument.mid(15).toLongLong());
    if (arguments.contains(QStringLiteral("--memory-only")))
        return memoryTable() && perKeyTable() ? 0 : 1;
    for (const QString& argument : arguments)
        if (argument.startsWith(QStringLiteral("--lines=")))
            sizes = {argument.mid(8).toLongLong()};
    if (!arguments.contains(QStringLiteral("--appends-only"))) {
        openingTable(sizes);
        if (!suggestionsTable(sizes))
            return 1;
    }
    appendTable();
    return memoryTable() && perKeyTable() ? 0 : 1;
}
