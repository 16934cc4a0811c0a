// Saving and loading a list of 10,000 favorites as the RTF file of the favorites window,
// each beside writing and reading the same plain text with QFile.

#include "history/FavoritesFile.h"
#include "history/FavoritesText.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int EntryCount = 10000;

QStringList sampleEntries() {
    QStringList entries;
    entries.reserve(EntryCount);
    for (int i = 0; i < EntryCount; ++i)
        entries.append(
            i % 2 == 0
                ? QStringLiteral("Новости дня №%1 ¦ Лента - http://news.example.ru/%1").arg(i)
                : QStringLiteral("Daily page %1 - https://www.example.org/a/b?id=%1").arg(i));
    return entries;
}

struct Folder {
    QTemporaryDir dir;
    QStringList entries = sampleEntries();
    QString rtfPath = dir.filePath(velmora::favorites::FileName);
    QString plainPath = dir.filePath(QStringLiteral("Favorites.txt"));
};

Folder& folder() {
    static Folder instance;
    return instance;
}

void writePlain(const QString& path, const QStringList& entries) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the plain file");
    file.write(velmora::favorites::buildText(entries).toUtf8());
}

void BM_SaveRtf(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        QString error;
        if (!velmora::favorites::save(f.rtfPath, f.entries, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_SaveRtf)->Unit(benchmark::kMillisecond);

void BM_SavePlainQFile(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state)
        writePlain(f.plainPath, f.entries);
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_SavePlainQFile)->Unit(benchmark::kMillisecond);

void BM_LoadRtf(benchmark::State& state) {
    Folder& f = folder();
    QString error;
    velmora::favorites::save(f.rtfPath, f.entries, &error);
    for (auto _ : state) {
        const velmora::favorites::LoadResult loaded = velmora::favorites::load(f.rtfPath);
        if (loaded.entries.size() != EntryCount)
            state.SkipWithError("the RTF file did not give the list back");
        benchmark::DoNotOptimize(loaded.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_LoadRtf)->Unit(benchmark::kMillisecond);

void BM_LoadPlainQFile(benchmark::State& state) {
    Folder& f = folder();
    writePlain(f.plainPath, f.entries);
    for (auto _ : state) {
        QFile file(f.plainPath);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read the plain file");
        const velmora::favorites::ParsedText parsed =
            velmora::favorites::parseText(QString::fromUtf8(file.readAll()));
        if (parsed.entries.size() != EntryCount)
            state.SkipWithError("the plain file did not give the list back");
        benchmark::DoNotOptimize(parsed.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_LoadPlainQFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
