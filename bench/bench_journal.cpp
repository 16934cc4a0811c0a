// The journal: opening the journal window on a journal of a million lines, against reading
// and splitting the same file in the same run; appending one line per navigation.
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "history/JournalFile.h"
#include "history/frmLib.h"
#include "shell/Form1.h"
#include "shell/ShellWindows.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int JournalLines = 1'000'000;

void writeJournal(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    for (int i = 0; i < JournalLines; ++i)
        file.write(QStringLiteral("http://www.site%1.ru/news/статья?id=%2\r\n")
                       .arg(i % 5000)
                       .arg(i)
                       .toUtf8());
}

void ReadAndSplit(benchmark::State& state) {
    test::TestEnvironment env;
    writeJournal(env.file(QStringLiteral("RaVod.vtl")));
    for (auto _ : state) {
        QFile file(env.file(QStringLiteral("RaVod.vtl")));
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeLast();
        benchmark::DoNotOptimize(lines);
        if (lines.size() != JournalLines)
            std::abort();
    }
}
BENCHMARK(ReadAndSplit)->Unit(benchmark::kMillisecond);

void OpenJournalWindow(benchmark::State& state) {
    test::TestEnvironment env;
    writeJournal(env.file(QStringLiteral("RaVod.vtl")));
    for (auto _ : state) {
        auto* window = registry().show<frmLib>();
        if (window->findChild<QComboBox*>(QStringLiteral("cboHref"))->count() != JournalLines)
            std::abort();
        state.PauseTiming();
        registry().destroyAll();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenJournalWindow)->Unit(benchmark::kMillisecond);

// One navigation at a time, through the browser window's handler: address box and journal.
void NavigationAppendsJournalLine(benchmark::State& state) {
    test::TestEnvironment env;
    registerShellWindows(registry());
    auto* main = registry().get<Form1>();
    auto* view = static_cast<test::FakeWebView*>(main->webView());
    int i = 0;
    for (auto _ : state)
        view->completeNavigation(QStringLiteral("http://www.site.ru/page%1").arg(++i));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NavigationAppendsJournalLine)->Iterations(100'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes about raising windows are no part of the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
