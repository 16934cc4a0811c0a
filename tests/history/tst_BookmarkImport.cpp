#include "history/Bookmark.h"
#include "history/BrowserProfiles.h"
#include "history/FavoritesCommand.h"
#include "history/FavoritesFile.h"
#include "history/FavoritesImport.h"
#include "history/NetscapeWriter.h"
#include "support/TestData.h"
#include "support/Warnings.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace velmora;
using favorites::ImportResult;

namespace {

ImportResult importData(const QString& name, bool withFolders, const QStringList& existing = {}) {
    return favorites::importFile(test::dataPath(u"bookmarks/"_qs + name), existing, withFolders);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A places.sqlite with Firefox's own tables and its roots: the root of roots, the menu, the
// toolbar, the tags, the other and the mobile bookmarks.
class PlacesFile {
public:
    explicit PlacesFile(const QString& path)
        : name_(u"places-writer"_qs) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, name_);
        db.setDatabaseName(path);
        db.open();
        run(u"PRAGMA journal_mode = WAL"_qs);
        run(u"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
            "LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER "
            "DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 "
            "NOT NULL, last_visit_date INTEGER , guid TEXT, foreign_count INTEGER DEFAULT 0 NOT "
            "NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT, preview_image_url "
            "TEXT, site_name TEXT, origin_id INTEGER, recalc_frecency INTEGER NOT NULL DEFAULT "
            "0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0)"_qs);
        run(u"CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER "
            "DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id "
            "INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, "
            "syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT "
            "1)"_qs);
        run(u"CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid)"_qs);
        run(u"CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type)"_qs);
        folder(1, 0, 0, u""_qs, u"root________"_qs);
        folder(2, 1, 0, u"menu"_qs, u"menu________"_qs);
        folder(3, 1, 1, u"toolbar"_qs, u"toolbar_____"_qs);
        folder(4, 1, 2, u"tags"_qs, u"tags________"_qs);
        folder(5, 1, 3, u"unfiled"_qs, u"unfiled_____"_qs);
        folder(6, 1, 4, u"mobile"_qs, u"mobile______"_qs);
    }
    ~PlacesFile() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }

    void run(const QString& statement) {
        QSqlQuery query(QSqlDatabase::database(name_));
        if (!query.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    }
    void folder(int id, int parent, int position, const QString& title, const QString& guid) {
        run(u"INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES (%1, 2, "
            "%2, %3, '%4', '%5')"_qs.arg(id)
                .arg(parent)
                .arg(position)
                .arg(title, guid));
    }
    void bookmark(int id, int parent, int position, const QString& title, int place) {
        run(u"INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES "
            "(%1, 1, %2, %3, %4, %5, 'bm%1')"_qs.arg(id)
                .arg(place)
                .arg(parent)
                .arg(position)
                .arg(title.isNull() ? u"NULL"_qs : u"'"_qs + title + u"'"_qs));
    }
    void place(int id, const QString& url) {
        run(u"INSERT INTO moz_places (id, url, guid) VALUES (%1, '%2', 'pl%1')"_qs.arg(id).arg(
            url));
    }

private:
    QString name_;
};

} // namespace

class BookmarkImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { test::failOnUnexpectedWarnings(); }

    // Each format's file written by hand, read entry by entry, with and without folders.
    void formats_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withFolders");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<int>("scripts");

        const int netscape = int(favorites::Format::Netscape);
        QTest::newRow("netscape")
            << u"netscape-nested.html"_qs << false << QStringList{} << netscape
            << QStringList{u"Debian — «универсальная» - https://www.debian.org/"_qs,
                           u"Поиск: <a> & \"b\" №1 - "
                           "https://example.org/search?q=a&b=c"_qs,
                           u"Почта - https://bob@mail.example.org/inbox"_qs,
                           u"Много пробелов - http://example.net/a"_qs,
                           u"Ядро - https://kernel.org/"_qs}
            << 0 << 1;
        QTest::newRow("netscape, folders")
            << u"netscape-nested.html"_qs << true << QStringList{} << netscape
            << QStringList{u"Панель закладок / Debian — «универсальная» - https://www.debian.org/"_qs,
                           u"Панель закладок / Работа & учёба / Поиск: <a> & \"b\" №1 - "
                           "https://example.org/search?q=a&b=c"_qs,
                           u"Панель закладок / Работа & учёба / Почта - "
                           "https://bob@mail.example.org/inbox"_qs,
                           u"Панель закладок / Много пробелов - http://example.net/a"_qs,
                           u"Ядро - https://kernel.org/"_qs}
            << 0 << 1;
        // Two roots; an address already in the list (its scheme and host in other letters, a
        // "/" at its end) is not added again; "http://chromium.org" is another address than
        // "https://www.chromium.org/", as in the browsers.
        QTest::newRow("chromium")
            << u"chromium-Bookmarks.json"_qs << false
            << QStringList{u"Новости - HTTPS://News.Example.RU/?utm=1/"_qs}
            << int(favorites::Format::Chromium)
            << QStringList{u"Chromium - https://www.chromium.org/"_qs,
                           u"Ещё раз Chromium - http://chromium.org"_qs,
                           u"Вход - https://mail.example.com/login?user=ann&Password=***"_qs}
            << 1 << 1;
        QTest::newRow("chromium, folders")
            << u"chromium-Bookmarks.json"_qs << true << QStringList{}
            << int(favorites::Format::Chromium)
            << QStringList{u"Панель закладок / Chromium - https://www.chromium.org/"_qs,
                           u"Панель закладок / Чтение / Новости - https://news.example.ru/?utm=1"_qs,
                           u"Другие закладки / Ещё раз Chromium - http://chromium.org"_qs,
                           u"Другие закладки / Вход - "
                           "https://mail.example.com/login?user=ann&Password=***"_qs}
            << 0 << 1;
        QTest::newRow("falkon, folders")
            << u"falkon-bookmarks.json"_qs << true << QStringList{}
            << int(favorites::Format::Falkon)
            << QStringList{u"Bookmarks Toolbar / Falkon - https://www.falkon.org/"_qs,
                           u"Bookmarks Toolbar / Сообщество / KDE - https://kde.org/"_qs,
                           u"Bookmarks Menu / Меню: Википедия - https://ru.wikipedia.org/"_qs,
                           u"Unsorted Bookmarks / https://example.com/untitled - "
                           "https://example.com/untitled"_qs}
            << 0 << 0;
    }
    void formats() {
        QFETCH(QString, file);
        QFETCH(bool, withFolders);
        QFETCH(QStringList, existing);
        QFETCH(int, format);
        QFETCH(QStringList, added);
        QFETCH(int, duplicates);
        QFETCH(int, scripts);

        const ImportResult result = importData(file, withFolders, existing);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(int(result.format), format);
        QCOMPARE(result.added, added);
        QCOMPARE(result.duplicates, duplicates);
        QCOMPARE(result.scripts, scripts);
    }

    // Firefox's database, read on a copy while "Firefox" still holds it open with its last
    // change in the write-ahead log; the tags, queries and bookmarklets are not added.
    void firefoxPlaces() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"places.sqlite"_qs);
        PlacesFile places(path);
        places.place(1, u"https://www.mozilla.org/"_qs);
        places.place(2, u"https://example.org/deep"_qs);
        places.place(3, u"place:sort=8&maxResults=10"_qs);
        places.place(4, u"javascript:void(0)"_qs);
        places.place(5, u"HTTPS://WWW.Mozilla.ORG"_qs);
        places.place(6, u"https://late.example/"_qs);
        // Inserted out of order: the positions give the order.
        places.bookmark(20, 10, 0, u"Глубоко"_qs, 2);
        places.folder(10, 3, 1, u"Проекты"_qs, u"folder10xxxx"_qs);
        places.bookmark(21, 3, 0, u"Mozilla"_qs, 1);
        places.bookmark(22, 2, 0, u"Недавние"_qs, 3);
        places.bookmark(23, 2, 1, u"Скрипт"_qs, 4);
        places.folder(11, 4, 0, u"метка"_qs, u"tag11xxxxxxx"_qs);
        places.bookmark(24, 11, 0, QString(), 1);
        places.bookmark(25, 5, 0, u"Дубль"_qs, 5);
        places.bookmark(26, 6, 0, u"Позже"_qs, 6);

        ImportResult result = favorites::importFile(path, {}, true);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(int(result.format), int(favorites::Format::Firefox));
        QCOMPARE(result.added,
                 (QStringList{u"Панель закладок / Mozilla - https://www.mozilla.org/"_qs,
                              u"Панель закладок / Проекты / Глубоко - https://example.org/deep"_qs,
                              u"Мобильные закладки / Позже - https://late.example/"_qs}));
        QCOMPARE(result.duplicates, 1);
        QCOMPARE(result.scripts, 1);
        QCOMPARE(result.noAddress, 1);
        QVERIFY(QFile::exists(path + u"-wal"_qs));
    }

    // What cannot be imported says why and adds nothing; nothing freezes or exhausts memory.
    void badFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        QTest::newRow("plain text") << QByteArray("just some notes\n") << u"не файл закладок"_qs;
        QTest::newRow("other json")
            << QByteArray(R"({"name": "package", "version": 1})") << u"roots"_qs;
        QTest::newRow("cut json") << QByteArray(R"({"roots": {"bookmark_bar": {"children": [)")
                                  << u"испорчен"_qs;
        QTest::newRow("json nested 100000 deep")
            << QByteArray(R"({"roots":)") + QByteArray(100000, '[') + QByteArray(100000, ']') +
                   QByteArray("}")
            << u"слишком глубоко"_qs;
    }
    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Bookmarks"_qs);
        QVERIFY(writeFile(path, bytes));
        const ImportResult result = favorites::importFile(path, {}, false);
        QVERIFY2(result.error.contains(message), qPrintable(result.error));
        QVERIFY(result.added.isEmpty());
        QCOMPARE(favorites::importSummary(result), result.error);
    }

    void sqliteOfAnotherProgram() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"places.sqlite"_qs);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"other"_qs);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"CREATE TABLE notes (id INTEGER, text TEXT)"_qs));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"other"_qs);
        const ImportResult result = favorites::importFile(path, {}, false);
        QVERIFY2(result.error.contains(u"не закладки Firefox"_qs), qPrintable(result.error));
    }

    // A tag that never ends is dropped, and the reading goes on after it; a file cut inside a
    // tag keeps the bookmarks before the cut; stopping adds nothing.
    void hostileNetscape() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"bookmarks.html"_qs);
        const QByteArray head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
        QVERIFY(writeFile(path, head + QByteArray(6 << 20, 'A').prepend("<A") +
                                    "><DT><A HREF=\"http://after.example/\">после</A>\n"
                                    "<DT><A HREF=\"http://cut.example/\" ADD_DAT"));
        ImportResult result = favorites::importFile(path, {}, false);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.added, QStringList{u"после - http://after.example/"_qs});

        QByteArray links = head;
        for (int i = 0; i < 20000; ++i)
            links += "<DT><A HREF=\"http://example.org/" + QByteArray::number(i) + "\">" +
                     QByteArray::number(i) + "</A>\n";
        QVERIFY(writeFile(path, links + QByteArray(4 << 20, '<')));
        result = favorites::importFile(path, {}, false);
        QCOMPARE(result.added.size(), 20000);

        const std::atomic_bool stop = true;
        result = favorites::importFile(path, {}, false, &stop);
        QVERIFY(result.stopped);
        QVERIFY(result.added.isEmpty());
        QCOMPARE(favorites::importSummary(result), u"Импорт прерван: ничего не добавлено."_qs);
    }

    // An exported list is a Netscape file that imports back to the same entries.
    void exportImportsBack() {
        const QStringList entries = {
            u"A & B <c> \"q\" 'a' - http://x.org/?a=1&b=2"_qs,
            u"Кириллица ¦ и знаки - http://сайт.рф/путь"_qs,
            u"Name - with - dashes - http://d.example/"_qs,
            u"&amp; уже как текст - https://e.example/#&lt;"_qs,
        };
        QTemporaryDir folder;
        const QString path = folder.filePath(u"out.html"_qs);
        QString error;
        QVERIFY2(favorites::exportFile(path, entries, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
        const ImportResult back = favorites::importFile(path, {}, true);
        QCOMPARE(back.added, entries);

        QVERIFY(
            !favorites::exportFile(folder.filePath(u"no/such/folder.html"_qs), entries, &error));
        QVERIFY2(error.contains(u"не записан"_qs), qPrintable(error));
    }

    // A password of an address that starts inside the authority of another ("host:https://")
    // is hidden too.
    void noPasswordLeft() {
        const QString entry = favorites::entryOf(
            {{}, u"t"_qs, u"https://a:x@h/\"https://b.example:https://u:secret@mail.example/"_qs},
            false);
        QVERIFY2(!entry.contains(u"secret"_qs) && !entry.contains(u":x@"_qs), qPrintable(entry));
    }

    // Two addresses are one favorite as the browsers see them: scheme and host without case
    // ("www." kept), path and query exactly, a trailing "/" alone ignored.
    void duplicatesAsTheBrowsersSeeThem_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("path case")
            << u"https://example.com/page"_qs << u"https://example.com/Page"_qs << false;
        QTest::newRow("query case") << u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_qs
                                    << u"https://www.youtube.com/watch?v=dQw4w9WgXcq"_qs << false;
        QTest::newRow("scheme") << u"https://example.org/"_qs << u"http://example.org/"_qs << false;
        QTest::newRow("www") << u"https://www.example.org/"_qs << u"https://example.org/"_qs
                             << false;
        QTest::newRow("trailing slash")
            << u"https://example.org/"_qs << u"https://example.org"_qs << true;
        QTest::newRow("trailing slash of a path")
            << u"https://example.org/a/"_qs << u"https://example.org/a"_qs << true;
        QTest::newRow("scheme and host case") << u"HTTPS://WWW.Example.ORG/Путь?Q=1"_qs
                                              << u"https://www.example.org/Путь?Q=1"_qs << true;
        QTest::newRow("user's name keeps its case")
            << u"ftp://Ann@Example.org/"_qs << u"ftp://ann@example.org/"_qs << false;
    }
    void duplicatesAsTheBrowsersSeeThem() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        favorites::Merge merge({u"Первый - "_qs + first}, false);
        QCOMPARE(merge.offer({{}, u"Второй"_qs, second}),
                 same ? favorites::Offer::Duplicate : favorites::Offer::Added);
    }

    // A title that is an address (an untitled link's, as the browsers keep it) loses its
    // password as the address does, on import and on export.
    void noPasswordInATitle() {
        const QString address = u"https://alice:s3cret@intranet.example/?password=hunter2"_qs;
        const QString entry =
            favorites::entryOf({{u"https://bob:pw@folder.example/"_qs}, address, address}, true);
        QVERIFY2(!entry.contains(u"s3cret"_qs) && !entry.contains(u"hunter2"_qs) &&
                     !entry.contains(u":pw@"_qs),
                 qPrintable(entry));
        QVERIFY2(
            entry.startsWith(u"https://bob@folder.example/ / https://alice@intranet.example/"_qs),
            qPrintable(entry));
        // A list written by an older program still holds one.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"out.html"_qs);
        QString error;
        QVERIFY(favorites::exportFile(path, {address + u" - "_qs + address}, &error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY2(!written.contains("s3cret") && !written.contains("hunter2"), written.constData());
    }

    // The file's own charset (a META tag, a byte order mark) is read; UTF-8 when it has none.
    void charsetOfTheFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString title = u"Новости и погода"_qs;
        QStringEncoder cp1251("windows-1251");
        const QByteArray link = "<DL><p><DT><A HREF=\"http://a.example/\">";
        QTest::newRow("META windows-1251")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
                          "CONTENT=\"text/html; charset=windows-1251\">\n") +
                   link + QByteArray(cp1251.encode(title)) + "</A>\n</DL>";
        QTest::newRow("meta charset, lower case")
            << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1><meta charset='Windows-1251'>") +
                   link + QByteArray(QStringEncoder("windows-1251").encode(title)) + "</A></DL>";
        QTest::newRow("BOM over a wrong META")
            << QByteArray(
                   "\xEF\xBB\xBF<!DOCTYPE NETSCAPE-Bookmark-file-1><META CONTENT=\"text/html; "
                   "charset=windows-1251\">") +
                   link + title.toUtf8() + "</A></DL>";
        QTest::newRow("none: UTF-8") << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>") + link +
                                            title.toUtf8() + "</A></DL>";
    }
    void charsetOfTheFile() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"bookmarks.html"_qs);
        QVERIFY(writeFile(path, bytes));
        QCOMPARE(favorites::importFile(path, {}, false).added,
                 QStringList{u"Новости и погода - http://a.example/"_qs});
    }

    // A title of 100 MB is cut at 64 KiB by every reader, the address kept whole.
    void hugeTitleInEachReader_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("HTML") << u"html"_qs;
        QTest::newRow("JSON") << u"json"_qs;
        QTest::newRow("places.sqlite") << u"sqlite"_qs;
    }
    void hugeTitleInEachReader() {
        QFETCH(QString, format);
        constexpr qsizetype Huge = qsizetype(100) << 20;
        QTemporaryDir folder;
        QString path;
        if (format == u"sqlite") {
            path = folder.filePath(u"places.sqlite"_qs);
            PlacesFile places(path);
            places.place(1, u"https://huge.example/"_qs);
            places.bookmark(20, 3, 0, u"x"_qs, 1);
            places.run(u"UPDATE moz_bookmarks SET title = hex(zeroblob(%1)) WHERE id = 20"_qs.arg(
                Huge / 2));
        } else {
            path = folder.filePath(format == u"html" ? u"bookmarks.html"_qs : u"Bookmarks"_qs);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                format == u"html"
                    ? "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p><DT><A "
                      "HREF=\"https://huge.example/\">"
                    : "{\"roots\": {\"bookmark_bar\": {\"type\": \"folder\", \"name\": \"b\", "
                      "\"children\": [{\"type\": \"url\", \"url\": "
                      "\"https://huge.example/\", \"name\": \"");
            const QByteArray block(1 << 20, 'x');
            for (qsizetype written = 0; written < Huge; written += block.size())
                QVERIFY(file.write(block) == block.size());
            file.write(format == u"html" ? "</A>\n</DL>\n" : "\"}]}}}");
        }
        const ImportResult result = favorites::importFile(path, {}, false);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.added.size(), 1);
        const QString& entry = result.added.first();
        QVERIFY2(entry.endsWith(u" - https://huge.example/"_qs), qPrintable(entry.right(80)));
        QVERIFY2(entry.size() <= bookmarks::MaxTitleBytes + 40,
                 qPrintable(QString::number(entry.size())));
        QVERIFY(entry.size() > bookmarks::MaxTitleBytes / 2);
    }

    // A FIFO (or a device, a socket) is refused at once, never opened.
    void specialFilesRefusedAtOnce() {
        QTemporaryDir folder;
        const QString fifo = folder.filePath(u"bookmarks.html"_qs);
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        for (const QString& path : {fifo, u"/dev/zero"_qs, folder.path()}) {
            const ImportResult result = favorites::importFile(path, {}, false);
            QVERIFY2(result.error.contains(u"не файл"_qs), qPrintable(result.error));
            QCOMPARE(favorites::checkImportFile(path), result.error);
        }
    }

    void profilesNewestFirst() {
        QTemporaryDir home;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const struct {
            QString file;
            int ageDays;
        } files[] = {
            {u".mozilla/firefox/ab12.default-release/places.sqlite"_qs, 3},
            {u".config/chromium/Default/Bookmarks"_qs, 1},
            {u".config/chromium/Profile 1/Bookmarks"_qs, 5},
            {u".config/falkon/profiles/default/bookmarks.json"_qs, 2},
            {u".config/google-chrome/Default/Preferences"_qs, 0},
        };
        for (const auto& f : files) {
            const QString path = home.filePath(f.file);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setFileTime(now.addDays(-f.ageDays), QFileDevice::FileModificationTime));
        }
        QStringList found;
        for (const favorites::BrowserProfile& profile : favorites::findBrowserProfiles(home.path()))
            found.append(profile.browser + u':' + profile.name);
        QCOMPARE(found,
                 (QStringList{u"Chromium:Default"_qs, u"Falkon:default"_qs,
                              u"Firefox:ab12.default-release"_qs, u"Chromium:Profile 1"_qs}));
    }

    // The command line without a window: the favorites file gains the new entries; one it
    // cannot read is left alone.
    void commandWithoutWindow() {
        QTemporaryDir folder;
        const QString favoritesPath = folder.filePath(favorites::FileName);
        QString error;
        QVERIFY(favorites::save(favoritesPath, {u"Ядро - https://kernel.org"_qs}, &error));
        using Kind = BookmarkFileRequest::Kind;
        favorites::CommandResult result = favorites::runCommand(
            {Kind::Import, test::dataPath(u"bookmarks/netscape-nested.html"_qs)}, folder.path());
        QCOMPARE(result.exitStatus, 0);
        QVERIFY2(result.output.contains(u"Добавлено закладок: 4. Пропущено: 2."_qs),
                 qPrintable(result.output));
        QCOMPARE(favorites::load(favoritesPath).entries.size(), 5);

        const QString exported = folder.filePath(u"out.html"_qs);
        result = favorites::runCommand({Kind::Export, exported}, folder.path());
        QCOMPARE(result.exitStatus, 0);
        QVERIFY2(result.output.contains(u"записано: 5"_qs), qPrintable(result.output));
        QCOMPARE(favorites::importFile(exported, {}, false).added,
                 favorites::load(favoritesPath).entries);

        result = favorites::runCommand({Kind::Import, folder.filePath(u"missing.html"_qs)},
                                       folder.path());
        QCOMPARE(result.exitStatus, 1);
        QVERIFY(result.output.isEmpty());
        QVERIFY(!result.error.isEmpty());

        QVERIFY(writeFile(favoritesPath, "not a number\r\nx|"));
        result = favorites::runCommand(
            {Kind::Import, test::dataPath(u"bookmarks/netscape-nested.html"_qs)}, folder.path());
        QCOMPARE(result.exitStatus, 1);
        QFile kept(favoritesPath);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not a number\r\nx|"));
    }
};

QTEST_GUILESS_MAIN(BookmarkImportTest)
#include "tst_BookmarkImport.moc"
