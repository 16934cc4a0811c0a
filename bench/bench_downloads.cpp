// The download yardstick: 1 GiB from a loopback HTTP server (bench/download_server.py)
// through the web view and the downloads window, against `curl -o` of the same address in the
// same run, each first every other run. Prints the rate of each and their ratio, how often the
// window refreshed the row per second, and how far the program's resident memory grew above its
// idle size.
#include "app/Program.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "downloads/DownloadsWindows.h"
#include "downloads/frmDownloads.h"
#include "support/ProcessMemory.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"
#include "webengine/QtDownloads.h"
#include "webengine/QtWebView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace velmora;

using velmora::test::residentKiB;

namespace {

constexpr qint64 FileSize = qint64(1) << 30;
// An odd number gives the median a true middle value. Curl goes first in three of the five runs,
// the web view in two.
constexpr int Runs = 5;

// Sorts its own copy, so the caller's order stays. Five values give the one at index 2; an even
// number would give the upper of the two middle ones. At least one value is needed.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Line buffering shows a run's figures as soon as the run ends, also when the output goes to a
    // pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Both variables have to be in place before QApplication and the web engine start, because
    // they are read then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QTemporaryDir work;
    const QString config = QDir(work.path()).filePath(QStringLiteral("config"));
    const QString folder = QDir(work.path()).filePath(QStringLiteral("downloads"));
    QDir().mkpath(config);
    QDir().mkpath(folder);
    {
        // Names the temporary folder as the XDG download folder. Together with XDG_CONFIG_HOME
        // below, this keeps the user's own configuration and download folder out of the run.
        QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
        if (!dirs.open(QIODevice::WriteOnly))
            return 1;
        dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(folder) + "\"\n");
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    program::prepareEnvironment();
    // Qt's messages are dropped; the figures and errors here go through stdio and still appear.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);

    QProcess server;
    // The script is looked for beside this source file by its compile-time path, so the source
    // tree has to be there when the program runs.
    server.start(QStringLiteral("python3"), {QFileInfo(QString::fromUtf8(__FILE__))
                                                 .dir()
                                                 .filePath(QStringLiteral("download_server.py"))});
    // The first output doubles as the sign that the server is up: its line holds the port, which
    // is put into the address below. The size in bytes is appended by the two download functions.
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_downloads: the loopback server did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/file?size=")
                             .arg(QString::fromLatin1(server.readLine().trimmed()));

    test::TestEnvironment env;
    // The download service and the view are given the same profile, which ties the downloads the
    // view starts to that service.
    auto* profile = new QWebEngineProfile(&app);
    auto downloads = std::make_shared<QtDownloadService>(profile);
    services().downloads = downloads;
    registerDownloadsWindows(registry());
    QWidget holder;
    auto* view = new QtWebView(&holder, services().dialogs, profile, QUrl());
    downloads->watch(view);
    holder.resize(800, 600);
    view->setGeometry(0, 0, 800, 600);
    holder.show();

    // Downloads one address through the web view; its seconds, or a negative number.
    const auto viaWebView = [&](qint64 size) -> double {
        frmDownloads* window = registry().get<frmDownloads>();
        // Taken before navigating, so that a new row can be told from those of earlier downloads,
        // which stay in the window.
        const int before = window->rowCount();
        QElapsedTimer clock;
        clock.start();
        view->Navigate(base + QString::number(size));
        const bool done = test::waitUntil(
            [&] {
                // The count is tested first: until a new row appears, the last row is an earlier,
                // finished download and would end the wait at once.
                return window->rowCount() > before &&
                       window->record(window->rowCount() - 1).state !=
                           downloads::RecordState::Running;
            },
            600000);
        // Read before the checks, so looking at the file isn't part of the time.
        const double seconds = clock.elapsed() / 1000.0;
        const auto& record = window->record(window->rowCount() - 1);
        // A completed state isn't enough; the file on disk must have the exact size asked for. The
        // negative result makes the callers stop.
        if (!done || record.state != downloads::RecordState::Completed ||
            QFileInfo(record.path).size() != size) {
            std::fprintf(stderr, "bench_downloads: the web view's download failed\n");
            return -1;
        }
        return seconds;
    };
    const auto viaCurl = [&](qint64 size) -> double {
        const QString target = QDir(work.path()).filePath(QStringLiteral("curl.bin"));
        // Started before the process, so curl's own start-up counts towards its time.
        QElapsedTimer clock;
        clock.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), target,
                                            base + QString::number(size)});
        // curl runs on its own; the loop only waits for it.
        test::waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 600000);
        const double seconds = clock.elapsed() / 1000.0;
        // Success is judged by the size of the file, not by curl's exit code. Removing the file
        // afterwards makes the next run create it anew.
        const bool whole = QFileInfo(target).size() == size;
        QFile::remove(target);
        return whole ? seconds : -1;
    };

    // Warm up, then take the idle size with the window shown and one small download done.
    if (viaWebView(1 << 20) < 0)
        return 1;
    // Lets work left over from the small download settle, then hands free heap pages back, so that
    // the idle size isn't inflated by them.
    test::runEventsFor(1000);
    malloc_trim(0);
    const qint64 idle = residentKiB();

    std::vector<double> ratios;
    std::vector<double> updateRates;
    qint64 largestGrowth = 0;
    for (int run = 0; run < Runs; ++run) {
        // Each goes first every other run, so neither always meets the other's write-back.
        double curlSeconds = 0;
        double viewSeconds = 0;
        if (run % 2 == 0) {
            curlSeconds = viaCurl(FileSize);
            viewSeconds = viaWebView(FileSize);
        } else {
            viewSeconds = viaWebView(FileSize);
            curlSeconds = viaCurl(FileSize);
        }
        if (curlSeconds < 0 || viewSeconds < 0)
            return 1;
        frmDownloads* window = registry().get<frmDownloads>();
        // Curl adds no row, so the last one belongs to this run's web view download whichever went
        // first.
        const int row = window->rowCount() - 1;
        const double updatesPerSecond = window->updatesOf(row) / viewSeconds;
        // Sampled once both downloads are over, not during them, and before the trim. This larger
        // figure is the one that enters largestGrowth; the trimmed one is just printed.
        const qint64 growth = residentKiB() - idle;
        // What is still in use, without the pages the allocator keeps for later.
        malloc_trim(0);
        const qint64 heldGrowth = residentKiB() - idle;
        largestGrowth = std::max(largestGrowth, growth);
        // Both sides move the same 1024 MiB, so the ratio of rates is the inverse ratio of times:
        // curl in 2 s and the web view in 2.5 s give 512 and 410 MiB/s, a ratio of 0.80.
        const double mib = double(FileSize) / (1024 * 1024);
        std::printf("run %d: curl %.0f MiB/s, web view %.0f MiB/s, ratio %.2f; row updates "
                    "%.1f/s; memory +%lld KiB (+%lld KiB after "
                    "malloc_trim)\n",
                    run + 1, mib / curlSeconds, mib / viewSeconds, curlSeconds / viewSeconds,
                    updatesPerSecond, static_cast<long long>(growth),
                    static_cast<long long>(heldGrowth));
        ratios.push_back(curlSeconds / viewSeconds);
        updateRates.push_back(updatesPerSecond);
        // Frees the 1 GiB before the next run; the row itself stays in the window.
        QFile::remove(window->record(row).path);
    }
    // The rate is judged by the median run, but row updates and memory by the worst one.
    std::printf("download of 1 GiB: rate ratio web view / curl %.2f (median of %d, goal >= 0.9); "
                "row updates %.1f/s (goal <= 10); memory growth %lld KiB (goal < 20480), idle "
                "%lld KiB\n",
                median(ratios), Runs, *std::max_element(updateRates.begin(), updateRates.end()),
                static_cast<long long>(largestGrowth), static_cast<long long>(idle));
    // The windows go first, while the download service is still there, and then both references to
    // the service are dropped. The holder still owns the view; here just the pointer is cleared.
    registry().destroyAll();
    view = nullptr;
    services().downloads.reset();
    downloads.reset();
    // Gives the server end of file on its standard input, then waits up to five seconds for it to
    // finish.
    server.closeWriteChannel();
    server.waitForFinished(5000);
    return 0;
}
