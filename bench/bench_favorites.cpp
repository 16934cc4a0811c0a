// Saving and loading a list of 10,000 favorites as the RTF file of the favorites window,
// each beside writing and reading the same plain text with QFile.
//
// `bench_favorites --write-samples DIR` writes instead a few favorites files (NAME.rtf) with
// their plain text (NAME.txt, UTF-8) for a check against another RTF reader
// (bench/rtf-vs-libreoffice.sh).

#include "history/FavoritesFile.h"
#include "history/FavoritesText.h"
#include "history/RtfReader.h"
#include "history/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

// Also the number of entries the loading benchmarks expect back, so sampleEntries must yield
// exactly this many.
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

// The members are initialized in the order they are declared, and both paths are built from dir,
// so dir must stay first. Its destructor deletes the directory with the files in it.
struct Folder {
    QTemporaryDir dir;
    QStringList entries = sampleEntries();
    QString rtfPath = dir.filePath(velmora::favorites::FileName);
    QString plainPath = dir.filePath(QStringLiteral("Favorites.txt"));
};

// Built on the first call and then shared. The benchmarks call it before their loops, so making
// the list is not measured.
Folder& folder() {
    static Folder instance;
    return instance;
}

// The file is closed, and its buffer written out, when the QFile goes out of scope on return, so a
// timed call covers that too. The text is built anew on each call, as part of the cost of saving.
void writePlain(const QString& path, const QStringList& entries) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the plain file");
    file.write(velmora::favorites::buildText(entries).toUtf8());
}

// Each pass saves to the same path, so from the second pass on at the latest there is an existing
// file to replace.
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

// The same RTF document written as the plain text is: the cost of the format alone, without
// the atomic replacement and its flush to the disk.
void BM_SaveRtfWithQFile(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        // A name of its own keeps this file apart from the one that save() writes and load()
        // reads.
        QFile file(f.rtfPath + QStringLiteral(".direct"));
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write the RTF file");
        file.write(velmora::rtf::fromPlainText(velmora::favorites::buildText(f.entries)));
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_SaveRtfWithQFile)->Unit(benchmark::kMillisecond);

// The yardstick for the two RTF benchmarks above: the same entries joined by the same buildText,
// then just encoded as UTF-8.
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
    // The file is written here, outside the loop, so that this benchmark also works when a filter
    // runs it alone.
    velmora::favorites::save(f.rtfPath, f.entries, &error);
    for (auto _ : state) {
        const velmora::favorites::LoadResult loaded = velmora::favorites::load(f.rtfPath);
        // Counting the entries makes sure that the time belongs to a complete load of the 10,000.
        if (loaded.entries.size() != EntryCount)
            state.SkipWithError("the RTF file did not give the list back");
        // Without this the compiler could treat the loaded list as unused and drop work that is
        // meant to be timed.
        benchmark::DoNotOptimize(loaded.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_LoadRtf)->Unit(benchmark::kMillisecond);

// Does for the plain file what BM_LoadRtf does for the RTF one. The entries are parsed out of the
// text as well, so the two differ in the format and not in the result they give.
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

// About 10 MB of RTF as other editors write it: Cyrillic and Western fonts in \'hh escapes,
// raw Shift_JIS, tables with nested cells, index entries and annotations.
const QByteArray& otherEditorsDocument() {
    // The document is built once, on the first call, and the callers fetch it before their loops,
    // so its making is not timed.
    static const QByteArray document = [] {
        QByteArray paragraph =
            "\\pard\\f1 \\'cd\\'ee\\'e2\\'ee\\'f1\\'f2\\'e8 \\'e4\\'ed\\'ff{\\xe "
            "\\'ed\\'ee\\'e2\\'ee\\'f1\\'f2\\'e8}, {\\b plain ASCII text} \\f0 caf\\'e9 "
            "cr\\'e8me\\par\r\n"
            "\\f2 ";
        // "表示するソフトのボタン" in raw Shift_JIS, three of its second bytes a backslash or a
        // brace.
        paragraph += "\x95\x5c\x8e\xa6\x82\xb7\x82\xe9\x83\x5c\x83\x74\x83\x67\x82\xcc\x83\x7b"
                     "\x83\x5e\x83\x93";
        paragraph += "\\par\r\n\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\nestcell "
                     "b\\nestcell\\nestrow\\cell c\\cell\\row\r\n"
                     "Note{\\atnid JS}{\\atnauthor Someone}\\chatn{\\*\\annotation text} "
                     "\\u1055?\\u1088? end.\\par\r\n";
        // The charset of the current font decides what a byte means, so the reader must follow
        // every \f switch: \'e8 is "и" under \f1 (charset 204) and "è" under \f0 (charset 0).
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}"
                         "{\\f1\\fcharset204 Arial CYR;}{\\f2\\fcharset128 MS Mincho;}}\r\n";
        // Whole paragraphs are added until 10 MiB is reached, so the document may be longer by
        // less than one paragraph and no group is cut in the middle. The brace added at the end
        // closes the one that \rtf1 opened.
        while (out.size() < 10 * 1024 * 1024)
            out += paragraph;
        return out + "}";
    }();
    return document;
}

// Reads from memory, so no disk time is in the figure. Set it against BM_DecodeSame10MBAs1251
// below, which goes through the same bytes.
void BM_ReadOtherEditorsRtf10MB(benchmark::State& state) {
    const QByteArray& document = otherEditorsDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(velmora::rtf::toPlainText(document));
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(BM_ReadOtherEditorsRtf10MB)->Unit(benchmark::kMillisecond);

// The same bytes only decoded as Windows-1251 text: the least any reader of them costs.
void BM_DecodeSame10MBAs1251(benchmark::State& state) {
    const QByteArray& document = otherEditorsDocument();
    for (auto _ : state) {
        // A decoder keeps state between calls, so each pass starts with a fresh one. Its call
        // operator returns a lazy object, and the conversion to QString is what does the decoding.
        QStringDecoder decoder("windows-1251");
        benchmark::DoNotOptimize(QString(decoder(document)));
    }
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(BM_DecodeSame10MBAs1251)->Unit(benchmark::kMillisecond);

// The lists cover an empty file, letters that Windows-1251 has, letters it lacks, the characters
// RTF gives a meaning of its own, and sheer length. Returns false at the first failure and leaves
// the files written so far.
bool writeSamples(const QString& folder) {
    const QList<std::pair<QString, QStringList>> samples = {
        {QStringLiteral("empty"), {}},
        {QStringLiteral("cyrillic"),
         {QStringLiteral("Новости ¦ Лента.ру - https://lenta.ru/"),
          QStringLiteral("Яндекс - http://www.yandex.ru/"),
          QStringLiteral("Почта «Mail.ru» — вход № 1 - http://mail.ru/"),
          QStringLiteral("Ёлки, ёжики и щи - http://ёлки.рф/"),
          QStringLiteral("Ukrainian Ґґ Єє Її Ўў - http://example.ua/")}},
        {QStringLiteral("beyond-1251"),
         {QStringLiteral("中文网页 - http://example.cn/"),
          QStringLiteral("Ελληνικά και עברית - http://example.gr/"),
          QStringLiteral("Emoji 😀🎉 - http://example.org/")}},
        {QStringLiteral("rtf-characters"),
         {QStringLiteral("Braces {and} back\\slash \\par - http://example.org/{x}"),
          QStringLiteral("Tab\tinside - http://example.org/")}},
        {QStringLiteral("ten-thousand"), sampleEntries()},
    };
    for (const auto& [name, entries] : samples) {
        QString error;
        if (!velmora::favorites::save(QDir(folder).filePath(name + QStringLiteral(".rtf")), entries,
                                      &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        // The text file comes from the same entries through buildText, so it is what another
        // reader should find in the RTF file of the same name.
        QFile text(QDir(folder).filePath(name + QStringLiteral(".txt")));
        // The test is for less than zero, as writing no bytes is a success and can be right for
        // the empty list.
        if (!text.open(QIODevice::WriteOnly) ||
            text.write(velmora::favorites::buildText(entries).toUtf8()) < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(text.errorString()));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-samples") == 0)
        return writeSamples(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    // Reached when the sample mode was not asked for in full; --write-samples without a folder is
    // then reported as unrecognized and gives exit code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
