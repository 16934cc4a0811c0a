#include "history/FirefoxPlaces.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

namespace velmora::bookmarks {

namespace {

constexpr int TypeBookmark = 1;
constexpr int TypeFolder = 2;

struct Item {
    qint64 id = 0;
    int type = 0;
    QString title;
    QString guid;
    QString url;
};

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

ReadResult readDatabase(const QString& copy, const Sink& take) {
    ReadResult result;
    Connection connection;
    QSqlDatabase db = connection.open(copy);
    if (!db.isOpen()) {
        result.error =
            QStringLiteral("База закладок Firefox не открывается: %1").arg(db.lastError().text());
        return result;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT b.id, b.type, b.parent, b.title, b.guid, p.url FROM moz_bookmarks b "
            "LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id"))) {
        const QString text = query.lastError().text();
        result.error = text.contains(u"no such") ? NotFirefox
                                                 : QStringLiteral("База закладок Firefox не "
                                                                  "читается: %1")
                                                       .arg(text);
        return result;
    }
    std::vector<Item> items;
    QHash<qint64, std::vector<qsizetype>> children;
    std::vector<qsizetype> roots;
    while (query.next()) {
        Item item{query.value(0).toLongLong(), query.value(1).toInt(), query.value(3).toString(),
                  query.value(4).toString(), query.value(5).toString()};
        const qint64 parent = query.value(2).toLongLong();
        const auto index = qsizetype(items.size());
        if (parent == 0 || item.guid == u"root________")
            roots.push_back(index);
        else
            children[parent].push_back(index);
        items.push_back(std::move(item));
    }
    if (query.lastError().isValid()) {
        result.error =
            QStringLiteral("База закладок Firefox не читается: %1").arg(query.lastError().text());
        return result;
    }

    // Depth first, without recursion; a folder met twice (a broken tree) is read once.
    struct Step {
        qsizetype item;
        int depth;   // of the folder path it lies in
        bool isRoot; // the root of roots, which gives no name
    };
    std::vector<Step> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back({*it, 0, true});
    QSet<qint64> seen;
    QStringList path;
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const Item& item = items[size_t(step.item)];
        while (path.size() > step.depth)
            path.removeLast();
        if (item.type == TypeBookmark) {
            if (!take(Bookmark{path, item.title, item.url})) {
                result.stopped = true;
                return result;
            }
            continue;
        }
        if (item.type != TypeFolder || item.guid == u"tags________" || seen.contains(item.id))
            continue;
        seen.insert(item.id);
        if (!step.isRoot && path.size() < MaxFolderDepth) {
            if (const QString name = rootName(item.guid, item.title); !name.isEmpty())
                path.append(name);
        }
        const auto found = children.constFind(item.id);
        if (found == children.cend())
            continue;
        for (auto it = found->rbegin(); it != found->rend(); ++it)
            stack.push_back({*it, int(path.size()), false});
    }
    return result;
}

} // namespace

bool looksLikeSqlite(QByteArrayView start) {
    return start.startsWith(QByteArrayView("SQLite format 3\0", 16));
}

ReadResult readFirefoxPlaces(const QString& path, const Sink& take) {
    ReadResult result;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        result.error = QStringLiteral("Для закладок Firefox нужен драйвер SQLite для Qt (пакет "
                                      "libqt6sql6-sqlite).");
        return result;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        result.error = QStringLiteral("Нет временной папки для копии базы Firefox: %1")
                           .arg(folder.errorString());
        return result;
    }
    const QString copy = folder.filePath(QStringLiteral("places.sqlite"));
    QFile source(path);
    if (!source.copy(copy)) {
        result.error = QStringLiteral("Файл %1 не копируется: %2").arg(path, source.errorString());
        return result;
    }
    // The changes Firefox has not yet moved into the database itself.
    if (QFile wal(path + QStringLiteral("-wal")); wal.exists() && !wal.copy(copy + u"-wal"_qs)) {
        result.error =
            QStringLiteral("Файл %1 не копируется: %2").arg(wal.fileName(), wal.errorString());
        return result;
    }
    return readDatabase(copy, take);
}

} // namespace velmora::bookmarks
