#include "history/FirefoxPlaces.h"

#include "app/ScratchFolder.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

namespace velmora::bookmarks {

namespace {

constexpr int TypeBookmark = 1;
constexpr int TypeFolder = 2;

// The names of the roots as the user sees them; the roots' own titles are internal words.
QString rootName(const QString& guid, const QString& title) {
    if (guid == u"menu________")
        return QStringLiteral("Меню закладок");
    if (guid == u"toolbar_____")
        return QStringLiteral("Панель закладок");
    if (guid == u"unfiled_____")
        return QStringLiteral("Другие закладки");
    if (guid == u"mobile______")
        return QStringLiteral("Мобильные закладки");
    return title;
}

// A connection of its own, removed when the reading ends.
class Connection {
public:
    Connection()
        : name_(QStringLiteral("velmora-places-%1")
                    .arg(quintptr(QThread::currentThreadId()))
                    .append(u'-')
                    .append(QString::number(counter().fetchAndAddRelaxed(1)))) {}
    ~Connection() {
        if (QSqlDatabase::contains(name_)) {
            QSqlDatabase::database(name_, false).close();
            QSqlDatabase::removeDatabase(name_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase open(const QString& path) const {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
        return db;
    }

private:
    static QAtomicInteger<quint64>& counter() {
        static QAtomicInteger<quint64> value;
        return value;
    }
    QString name_;
};

const QString NotFirefox =
    QStringLiteral("Это база SQLite, но не закладки Firefox (нет таблиц moz_bookmarks и "
                   "moz_places).");

QString readFailure(const QSqlQuery& query) {
    const QString text = query.lastError().text();
    return text.contains(u"no such")
               ? NotFirefox
               : QStringLiteral("База закладок Firefox не читается: %1").arg(text);
}

ReadResult readDatabase(const QString& copy, const Sink& take) {
    ReadResult result;
    Connection connection;
    QSqlDatabase db = connection.open(copy);
    if (!db.isOpen()) {
        result.error =
            QStringLiteral("База закладок Firefox не открывается: %1").arg(db.lastError().text());
        return result;
    }
    QSqlQuery roots(db);
    roots.setForwardOnly(true);
    // The columns read later are named here, so that a database of another program fails here.
    if (!roots.exec(QStringLiteral("SELECT b.id, b.title, b.guid, b.position, p.url FROM "
                                   "moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk WHERE "
                                   "b.parent = 0 AND b.type = 2 ORDER BY b.id"))) {
        result.error = readFailure(roots);
        return result;
    }
    std::vector<qint64> rootIds;
    while (roots.next())
        rootIds.push_back(roots.value(0).toLongLong());
    roots.finish();
    // The copy is ours: an index makes each folder's reading quick whatever the file holds.
    QSqlQuery(db).exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS velmora_children ON moz_bookmarks (parent, position)"));

    // Depth first, one open reading per folder on the way down; a folder met twice (a
    // broken tree) is read once, and folders deeper than the deepest kept are left out.
    // A title comes cut, as the HTML reader cuts it (at as many characters), and an address
    // too long to be one comes empty.
    const QString children =
        QStringLiteral("SELECT b.id, b.type, substr(b.title, 1, %1), b.guid, CASE WHEN "
                       "length(CAST(p.url AS BLOB)) > %2 THEN NULL ELSE p.url END FROM "
                       "moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk WHERE b.parent "
                       "= ? ORDER BY b.position, b.id")
            .arg(MaxTitleBytes)
            .arg(MaxAddressBytes);
    std::vector<std::unique_ptr<QSqlQuery>> open;
    QSet<qint64> seen;
    QStringList path;
    // Opens the reading of a folder's children; its name is already on the path.
    const auto enter = [&](qint64 folder) {
        auto query = std::make_unique<QSqlQuery>(db);
        query->setForwardOnly(true);
        query->prepare(children);
        query->addBindValue(folder);
        if (!query->exec()) {
            result.error = readFailure(*query);
            return false;
        }
        open.push_back(std::move(query));
        return true;
    };
    for (const qint64 root : rootIds) {
        if (seen.contains(root))
            continue;
        seen.insert(root);
        if (!enter(root))
            return result;
        while (!open.empty()) {
            QSqlQuery& query = *open.back();
            if (!query.next()) {
                if (query.lastError().isValid()) {
                    result.error = readFailure(query);
                    return result;
                }
                // Every open folder but the root of roots has its name on the path.
                open.pop_back();
                if (!open.empty())
                    path.removeLast();
                continue;
            }
            const qint64 id = query.value(0).toLongLong();
            const int type = query.value(1).toInt();
            const QString title = query.value(2).toString();
            const QString guid = query.value(3).toString();
            if (type == TypeBookmark) {
                if (!take(Bookmark{path, title, query.value(4).toString()})) {
                    result.stopped = true;
                    return result;
                }
                continue;
            }
            if (type != TypeFolder || guid == u"tags________" || seen.contains(id) ||
                open.size() >= size_t(MaxFolderDepth))
                continue;
            seen.insert(id);
            const QString name = rootName(guid, title);
            path.append(name);
            if (!enter(id))
                return result;
        }
    }
    return result;
}

} // namespace

bool looksLikeSqlite(QByteArrayView start) {
    return start.startsWith(QByteArrayView("SQLite format 3\0", 16));
}

namespace {

// Copies an open file to `to`, watching `stop`; an error names the file that failed.
QString copyOpenFile(QFile& from, const QString& to, const std::atomic_bool* stop, bool* stopped) {
    QFile copy(to);
    if (!copy.open(QIODevice::WriteOnly))
        return QStringLiteral("Копия %1 не создаётся: %2").arg(to, copy.errorString());
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            *stopped = true;
            return {};
        }
        const qint64 got = from.read(chunk.data(), chunk.size());
        if (got < 0)
            return QStringLiteral("Файл %1 не читается: %2")
                .arg(from.fileName(), from.errorString());
        if (got == 0)
            break;
        if (copy.write(chunk.constData(), got) != got)
            return QStringLiteral("Копия %1 не записывается: %2").arg(to, copy.errorString());
    }
    if (!copy.flush())
        return QStringLiteral("Копия %1 не записывается: %2").arg(to, copy.errorString());
    return {};
}

} // namespace

ReadResult readFirefoxPlaces(QFile& database, const Sink& take, const std::atomic_bool* stop) {
    ReadResult result;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        result.error = QStringLiteral("Для закладок Firefox нужен драйвер SQLite для Qt (пакет "
                                      "libqt6sql6-sqlite).");
        return result;
    }
    QTemporaryDir folder(scratchFolderTemplate(QStringLiteral("places")));
    if (!folder.isValid()) {
        result.error = QStringLiteral("Нет временной папки для копии базы Firefox: %1")
                           .arg(folder.errorString());
        return result;
    }
    const QString copy = folder.filePath(QStringLiteral("places.sqlite"));
    database.seek(0);
    result.error = copyOpenFile(database, copy, stop, &result.stopped);
    if (!result.error.isEmpty() || result.stopped)
        return result;
    // The changes Firefox has not yet moved into the database itself.
    if (QFile wal(database.fileName() + QStringLiteral("-wal")); wal.exists()) {
        if (!wal.open(QIODevice::ReadOnly)) {
            result.error =
                QStringLiteral("Файл %1 не открывается: %2").arg(wal.fileName(), wal.errorString());
            return result;
        }
        result.error = copyOpenFile(wal, copy + u"-wal"_qs, stop, &result.stopped);
        if (!result.error.isEmpty() || result.stopped)
            return result;
    }
    return readDatabase(copy, take);
}

} // namespace velmora::bookmarks
