// Importing 100,000 bookmarks from each format of the other browsers (the goal: at most one
// second, and at most three times the file's size in memory), and a hostile file of 100 MB of
// "<A".
//
// `bench_bookmarks --write-files DIR` writes the sample files into DIR;
// `bench_bookmarks --memory FILE` imports one of them and prints the peak memory it took
// beside the file's size (each in a process of its own, so that peaks do not mix).

#include "history/FavoritesImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// Count must stay a multiple of PerFolder: the writers open a folder at i % 100 == 0 and close it
// at i % 100 == 99, so 100,000 bookmarks give 1,000 complete folders, and a remainder would leave
// the last one open.
constexpr int Count = 100000;
constexpr int PerFolder = 100;

// Even numbers give Cyrillic text, which takes several bytes a letter in UTF-8, and odd ones an
// ampersand, which HTML must escape. Neither form holds a quote or a backslash, so writeChromium
// can put it into a JSON string as it is.
QString title(int i) {
    return i % 2 == 0 ? QStringLiteral("Новости дня №%1 — лента").arg(i)
                      : QStringLiteral("Daily page %1 & more").arg(i);
}

// The number makes each address distinct. The addresses hold no ampersand, quote or percent sign,
// and the writers rely on that: they insert them unescaped and then go on calling arg() on the
// result.
QString address(int i) {
    return i % 2 == 0 ? QStringLiteral("https://news.example.ru/%1?from=bookmarks").arg(i)
                      : QStringLiteral("https://www.example.org/a/b?id=%1").arg(i);
}

// Writes one folder level below the root list. Returns false if the file cannot be opened or the
// last state of the file is an error.
bool writeNetscape(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
               "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n"
               "<H1>Bookmarks</H1>\n<DL><p>\n");
    for (int i = 0; i < Count; ++i) {
        if (i % PerFolder == 0)
            file.write(QStringLiteral("    <DT><H3 ADD_DATE=\"1700000000\">Папка %1</H3>\n    "
                                      "<DL><p>\n")
                           .arg(i / PerFolder)
                           .toUtf8());
        QString t = title(i);
        // Title 1, "Daily page 1 & more", becomes "Daily page 1 &amp; more" in the file, so the
        // importer has to decode an entity in every second entry.
        t.replace(u'&', u"&amp;"_qs);
        // Each arg() fills the lowest marker left in the string so far, inserted text included, so
        // the title goes in last and the address must bring no marker of its own.
        file.write(QStringLiteral("        <DT><A HREF=\"%1\" ADD_DATE=\"1700000%2\">%3</A>\n")
                       .arg(address(i))
                       .arg(i % 1000)
                       .arg(t)
                       .toUtf8());
        if (i % PerFolder == PerFolder - 1)
            file.write("    </DL><p>\n");
    }
    file.write("</DL><p>\n");
    return file.error() == QFile::NoError;
}

// Builds the JSON by hand. A comma goes before an element and not after it, since JSON allows none
// behind the last: folder 0 and the first bookmark of each folder get no comma, while bookmark 101
// and folder 1 do.
bool writeChromium(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("{\n   \"checksum\": \"00\",\n   \"roots\": {\n      \"bookmark_bar\": {\n"
               "         \"children\": [ ");
    for (int i = 0; i < Count; ++i) {
        if (i % PerFolder == 0)
            file.write(QStringLiteral("%1{\n \"children\": [ ")
                           .arg(i == 0 ? QString() : QStringLiteral(", "))
                           .toUtf8());
        // The number is padded to 12 digits to fill the last group of the guid, so bookmark 42
        // ends in 000000000042. The title and address go in with one two-argument call, which
        // fills %4 and %5 together.
        file.write(QStringLiteral("%1{\n \"date_added\": \"13345678901234567\",\n "
                                  "\"guid\": \"6f1e3a0c-7d55-4a6e-9a48-%2\",\n \"id\": \"%3\",\n "
                                  "\"name\": \"%4\",\n \"type\": \"url\",\n \"url\": \"%5\"\n }")
                       .arg(i % PerFolder == 0 ? QString() : QStringLiteral(", "))
                       .arg(i, 12, 10, QChar(u'0'))
                       .arg(i + 10)
                       .arg(title(i), address(i))
                       .toUtf8());
        if (i % PerFolder == PerFolder - 1)
            file.write(QStringLiteral(" ],\n \"id\": \"f%1\",\n \"name\": \"Папка %1\",\n "
                                      "\"type\": \"folder\"\n }")
                           .arg(i / PerFolder)
                           .toUtf8());
    }
    file.write(" ],\n \"id\": \"1\",\n \"name\": \"Панель закладок\",\n \"type\": \"folder\"\n"
               "      }\n   },\n   \"version\": 1\n}\n");
    return file.error() == QFile::NoError;
}

// Creates just the two tables and the columns listed here. The file at the path must not hold
// these tables yet, as CREATE TABLE would then fail. After a failure ok stays false and the
// remaining statements are skipped.
bool writeFirefox(const QString& path) {
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"bench"_qs);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(u"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, "
                          "title LONGVARCHAR, guid TEXT)"_qs);
        ok = ok && q.exec(u"CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk "
                          "INTEGER DEFAULT NULL, parent INTEGER, position INTEGER, title "
                          "LONGVARCHAR, guid TEXT)"_qs);
        // One transaction spans all the inserts; without it SQLite would commit each of the
        // 200,000 and more rows on its own, which is far slower.
        ok = ok && db.transaction();
        ok = ok && q.exec(u"INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', "
                          "'root________'), (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____')"_qs);
        QSqlQuery place(db);
        place.prepare(u"INSERT INTO moz_places (id, url, title) VALUES (?, ?, ?)"_qs);
        QSqlQuery mark(db);
        mark.prepare(u"INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) "
                     "VALUES (?, ?, ?, ?, ?, ?)"_qs);
        for (int i = 0; ok && i < Count; ++i) {
            // The id ranges of moz_bookmarks must not meet: 1 and 3 are the fixed folders,
            // bookmarks take 10 to 100009, and folders 1000000 to 1000999. Bookmark 250, for
            // example, has id 260 and lies in folder 1000002.
            const int folder = 1000000 + i / PerFolder;
            if (i % PerFolder == 0) {
                mark.addBindValue(folder);
                mark.addBindValue(2);
                // A folder points to no place, so a null QVariant is bound and stored as NULL in
                // fk.
                mark.addBindValue(QVariant());
                mark.addBindValue(3);
                mark.addBindValue(i / PerFolder);
                mark.addBindValue(QStringLiteral("Папка %1").arg(i / PerFolder));
                ok = mark.exec();
            }
            place.addBindValue(i + 1);
            place.addBindValue(address(i));
            place.addBindValue(title(i));
            // The values are bound by position, so their order must follow the column list of the
            // INSERT. The fk value i + 1 is the id just given to the row in moz_places.
            mark.addBindValue(i + 10);
            mark.addBindValue(1);
            mark.addBindValue(i + 1);
            mark.addBindValue(folder);
            mark.addBindValue(i % PerFolder);
            mark.addBindValue(title(i));
            ok = ok && place.exec() && mark.exec();
        }
        ok = ok && db.commit();
        db.close();
    }
    // The connection may be removed only when no QSqlDatabase or QSqlQuery object uses it any
    // more, which is why they live in the inner block. Removing it also frees the name for another
    // call.
    QSqlDatabase::removeDatabase(u"bench"_qs);
    return ok;
}

// Tags are opened and never closed. The block is 2^19 times two bytes, that is 1 MiB, and it is
// written 100 times.
bool writeHostile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n");
    QByteArray block;
    for (int i = 0; i < (1 << 19); ++i)
        block += "<A";
    for (int i = 0; i < 100; ++i)
        file.write(block);
    return file.error() == QFile::NoError;
}

// Stops at the first file that fails. The names must match those given to BENCHMARK_CAPTURE below.
bool writeFiles(const QString& folder) {
    const QDir dir(folder);
    return writeNetscape(dir.filePath(u"bookmarks.html"_qs)) &&
           writeChromium(dir.filePath(u"Bookmarks"_qs)) &&
           writeFirefox(dir.filePath(u"places.sqlite"_qs)) &&
           writeHostile(dir.filePath(u"hostile.html"_qs));
}

// The files are made once, on the first call, and shared by the benchmarks; the directory is
// removed when the program ends. It is declared before the flag because the flag's initializer
// writes into it.
QTemporaryDir& files() {
    static QTemporaryDir dir;
    static const bool written = writeFiles(dir.path());
    if (!written)
        std::fprintf(stderr, "the sample files could not be written\n");
    return dir;
}

void BM_Import(benchmark::State& state, const char* name, qsizetype expected) {
    // Asking for the path before the loop keeps the writing of the samples out of the measured
    // time.
    const QString path = files().filePath(QString::fromLatin1(name));
    for (auto _ : state) {
        const velmora::favorites::ImportResult result =
            velmora::favorites::importFile(path, {}, true);
        // A fast but incomplete import must not count as a result, so the number of entries is
        // checked in each pass. The hostile file has to give no error and 0 entries.
        if (!result.error.isEmpty() || result.added.size() != expected) {
            state.SkipWithError("wrong import");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK_CAPTURE(BM_Import, netscape, "bookmarks.html", Count)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, chromium, "Bookmarks", Count)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, firefox, "places.sqlite", Count)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, hostile100MB, "hostile.html", 0)->Unit(benchmark::kMillisecond);

// On Linux ru_maxrss is in KiB and is the highest resident size so far, so it never falls.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int measureMemory(const QString& path) {
    // The difference shows by how much the import raised the peak. With 30720 KiB before and 71680
    // after, the import took 40 MB, and for a file of 20 MB that prints as 2.00×.
    const long before = peakKilobytes();
    const velmora::favorites::ImportResult result = velmora::favorites::importFile(path, {}, true);
    const long after = peakKilobytes();
    const double fileMb = double(QFileInfo(path).size()) / (1 << 20);
    const double usedMb = double(after - before) / 1024;
    std::printf("%s: %lld entries, file %.1f MB, peak memory of the import %.1f MB (%.2f× the "
                "file)%s\n",
                qUtf8Printable(QFileInfo(path).fileName()), qlonglong(result.added.size()), fileMb,
                usedMb, usedMb / fileMb,
                result.error.isEmpty() ? "" : qUtf8Printable(u" — "_qs + result.error));
    return result.error.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Qt needs the application object to find and load its SQLite driver, so it comes before the
    // sample files are written.
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0)
        return writeFiles(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0)
        return measureMemory(QString::fromLocal8Bit(argv[2]));
    // Our own two modes are handled before this, as the library would report their flags as
    // unrecognized. A flag without its argument does get here and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
