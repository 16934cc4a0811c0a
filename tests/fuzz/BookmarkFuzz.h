#pragma once

#include "FuzzCheck.h"
#include "history/Bookmark.h"
#include "history/FavoritesImport.h"
#include "history/FavoritesText.h"
#include "history/JsonBookmarks.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// What the three bookmark fuzz targets share: a list of favorites made from the input, as an
// import makes it, and the entries a reader's bookmarks give.
namespace velmora::fuzz {

// The input's lines taken in pairs as a title and an address, merged as an import merges them:
// a list that an import could have made.
inline QStringList favoritesFrom(QByteArrayView bytes) {
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    favorites::Merge merge({}, false);
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        merge.offer({{}, lines[i], lines[i + 1]});
    return merge.added;
}

// Collects what a reader gives, as the import does.
struct Collected {
    favorites::Merge merge{{}, false};
    qsizetype count = 0;
    bookmarks::Sink sink() {
        return [this](const bookmarks::Bookmark& bookmark) {
            FUZZ_CHECK(bookmark.folders.size() <= bookmarks::MaxFolderDepth + 1);
            ++count;
            merge.offer(bookmark);
            return true;
        };
    }
};

// The favorites as a JSON bookmark file with the given roots, all entries in a folder of the
// first.
inline QByteArray jsonFile(const QStringList& entries, const QStringList& roots) {
    QJsonArray links;
    for (const QString& entry : entries) {
        const qsizetype separator = entry.lastIndexOf(favorites::NameSeparator);
        links.append(QJsonObject{{u"type"_qs, u"url"_qs},
                                 {u"name"_qs, entry.first(separator)},
                                 {u"url"_qs, favorites::addressOf(entry)}});
    }
    QJsonObject rootObjects;
    for (const QString& root : roots)
        rootObjects.insert(root, QJsonObject{{u"type"_qs, u"folder"_qs},
                                             {u"name"_qs, root},
                                             {u"children"_qs, QJsonArray{}}});
    QJsonObject first = rootObjects.value(roots.first()).toObject();
    first.insert(u"children"_qs, QJsonArray{QJsonObject{{u"type"_qs, u"folder"_qs},
                                                        {u"name"_qs, u"Папка"_qs},
                                                        {u"children"_qs, links}}});
    rootObjects.insert(roots.first(), first);
    return QJsonDocument(QJsonObject{{u"roots"_qs, rootObjects}, {u"version"_qs, 1}}).toJson();
}

// A JSON bookmark reader: any input is read or refused with a reason, and refused whole; a list
// of favorites written as a file with the given roots reads back to the same entries, and is
// known for the reader's kind.
template <typename Reader>
void checkJsonReader(QByteArrayView input, Reader read, const QStringList& roots,
                     bookmarks::JsonKind expected) {
    const QByteArray bytes = input.toByteArray();
    Collected raw;
    if (!read(bytes, raw.sink()).error.isEmpty())
        FUZZ_CHECK(raw.count == 0);

    const QStringList list = favoritesFrom(bytes);
    Collected back;
    const QByteArray file = jsonFile(list, roots);
    FUZZ_CHECK(read(file, back.sink()).error.isEmpty());
    FUZZ_CHECK(back.merge.added == list);
    bookmarks::JsonKind kind = bookmarks::JsonKind::None;
    bookmarks::readJson(
        file, [](const bookmarks::Bookmark&) { return true; }, &kind);
    FUZZ_CHECK(kind == expected);
}

} // namespace velmora::fuzz
