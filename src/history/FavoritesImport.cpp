/*
 * Moves bookmarks between other browsers' files and the favorites list. For an import, readFile
 * picks a reader by the file's first bytes, the reader hands each bookmark to a callback, and
 * Merge::offer makes an entry of it and keeps it if its address key is new. importFile passes the
 * merged entries on only when reading ended with neither an error nor a stop, so its caller gets
 * the whole result or nothing. Export hands the list to the Netscape writer, and the summary
 * functions put either outcome into words for the user.
 */
#include "history/FavoritesImport.h"

#include "app/PasswordHiding.h"
#include "app/TextFile.h"
#include "history/AddressKey.h"
#include "history/FavoritesText.h"
#include "history/FirefoxPlaces.h"
#include "history/HtmlText.h"
#include "history/JsonBookmarks.h"
#include "history/NetscapeReader.h"
#include "history/NetscapeWriter.h"

#include <QDir>
#include <QFile>

namespace velmora::favorites {

namespace {

// A JSON file is read whole; no browser writes one of this size.
constexpr qint64 MaxJsonBytes = qint64(512) << 20;

const QString FolderSeparator = QStringLiteral(" / ");

// The scheme has to end at the colon: "javascript:x" matches, "javascripts:x" does not. The size
// test comes first and keeps the index in range.
bool hasScheme(QStringView address, QStringView scheme) {
    return address.size() > scheme.size() && address[scheme.size()] == u':' &&
           address.startsWith(scheme, Qt::CaseInsensitive);
}

} // namespace

QString entryOf(const bookmarks::Bookmark& bookmark, bool withFolders) {
    // Stored as every entry is, and with no more spaces than a bookmark file would give back.
    const auto clean = [](const QString& text) { return html::collapseSpace(mendEntry(text)); };
    const QString address = hideSignInPasswords(mendEntry(bookmark.address).trimmed());
    QString title = clean(bookmark.title);
    if (title.isEmpty())
        title = html::collapseSpace(address);
    if (withFolders) {
        QStringList parts;
        for (const QString& folder : bookmark.folders)
            if (QString name = clean(folder); !name.isEmpty())
                parts.append(std::move(name));
        parts.append(title);
        title = parts.join(FolderSeparator);
    }
    // The name and the address as an export splits the entry: at its last " - ".
    const QString entry = title + NameSeparator + address;
    // The address may hold " - " too, so the joined text is split again: the title "A" and the
    // address "x - y" give the name "A - x" and the address "y". The separator was put in just
    // above, so it is always found.
    QString name = html::collapseSpace(QStringView(entry).first(entry.lastIndexOf(NameSeparator)));
    const QString kept = addressOf(entry);
    if (name.isEmpty())
        name = html::collapseSpace(kept);
    return name + NameSeparator + kept;
}

Merge::Merge(const QStringList& existing, bool withFolders)
    : withFolders_(withFolders)
    , existing_(existing) {
    keys_.reserve(existing.size());
    // An existing entry whose key is already taken is left out of the index but stays in
    // existing_, so the stored positions still match the list.
    for (qsizetype i = 0; i < existing.size(); ++i) {
        const QString key = sameAddressKey(addressOf(existing[i]));
        const size_t hash = qHash(key);
        if (!contains(key, hash))
            keys_.insert(hash, i);
    }
}

// Two keys may share a hash, so a hit is confirmed by working the key out again from the entry it
// points to. Positions run through existing_ and on into added: with 3 existing entries, index 4
// is added[1]. For that reason added may only grow at its end while bookmarks are being offered.
bool Merge::contains(const QString& key, size_t hash) const {
    for (auto it = keys_.constFind(hash); it != keys_.cend() && it.key() == hash; ++it) {
        const qsizetype index = it.value();
        const QString& entry =
            index < existing_.size() ? existing_[index] : added[index - existing_.size()];
        if (sameAddressKey(addressOf(entry)) == key)
            return true;
    }
    return false;
}

Offer Merge::offer(const bookmarks::Bookmark& bookmark) {
    // The address as the entry gives it back, so that the entry is judged as it will be read.
    QString entry = entryOf(bookmark, withFolders_);
    const QString address = addressOf(entry);
    // The scheme is judged before the key, so a script counts as a script even when the list
    // already holds the same one.
    if (hasScheme(address, u"javascript")) {
        ++scripts;
        return Offer::Script;
    }
    if (address.isEmpty() || hasScheme(address, u"place")) {
        ++noAddress;
        return Offer::NoAddress;
    }
    const QString key = sameAddressKey(address);
    const size_t hash = qHash(key);
    if (contains(key, hash)) {
        ++duplicates;
        return Offer::Duplicate;
    }
    // The index is the place the entry is about to get, so it is taken before the append: 3
    // existing and 2 added entries give 5.
    keys_.insert(hash, existing_.size() + added.size());
    added.append(std::move(entry));
    return Offer::Added;
}

ReadOutcome readFile(const QString& path, const bookmarks::Sink& take,
                     const std::atomic_bool* stop) {
    ReadOutcome outcome;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.read.error = QStringLiteral("Файл %1 не открывается: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString());
        return outcome;
    }
    // Peeking leaves the position at byte 0, so the JSON and Netscape branches still read the file
    // from its start.
    const QByteArray start = file.peek(64 << 10);
    // Used only to find the first meaningful byte, past a byte order mark and white space: after
    // the mark and one line feed it is 4. The readers still get the bytes that were skipped.
    qsizetype first = 0;
    if (start.startsWith("\xEF\xBB\xBF"))
        first = 3;
    while (first < start.size() && QChar::isSpace(uchar(start[first])))
        ++first;

    if (bookmarks::looksLikeSqlite(start)) {
        outcome.format = Format::Firefox;
        // The Firefox reader copies the database by its path and needs no open file here. It gets
        // no stop flag either: a stop reaches it when take returns false.
        file.close();
        outcome.read = bookmarks::readFirefoxPlaces(path, take);
    } else if (first < start.size() && start[first] == '{') {
        // Checked before the file is loaded into memory; a file of exactly 536,870,912 bytes still
        // passes.
        if (file.size() > MaxJsonBytes) {
            outcome.read.error = QStringLiteral("Файл %1 слишком велик для файла закладок JSON.")
                                     .arg(QDir::toNativeSeparators(path));
            return outcome;
        }
        const QByteArray bytes = file.readAll();
        // readAll returns whatever it got before a failure, so only the error state tells a
        // cut-off read from a complete one.
        if (file.error() != QFile::NoError) {
            outcome.read.error = QStringLiteral("Файл %1 не читается: %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString());
            return outcome;
        }
        bookmarks::JsonKind kind = bookmarks::JsonKind::None;
        outcome.read = bookmarks::readJson(bytes, take, &kind);
        // Every kind but Falkon is reported as Chromium, a kind still None included.
        outcome.format = kind == bookmarks::JsonKind::Falkon ? Format::Falkon : Format::Chromium;
    } else if (bookmarks::looksLikeNetscape(start)) {
        outcome.format = Format::Netscape;
        outcome.read = bookmarks::readNetscape(file, take, [stop](qint64, qint64) {
            return stop == nullptr || !stop->load(std::memory_order_relaxed);
        });
    } else {
        outcome.read.error = QStringLiteral("Файл %1 — не файл закладок: Velmora читает файлы "
                                            "закладок HTML, Bookmarks Chromium и Google Chrome, "
                                            "places.sqlite Firefox и bookmarks.json Falkon.")
                                 .arg(QDir::toNativeSeparators(path));
    }
    return outcome;
}

ImportResult importFile(const QString& path, const QStringList& existing, bool withFolders,
                        const std::atomic_bool* stop, std::atomic<qint64>* read) {
    Merge merge(existing, withFolders);
    const ReadOutcome outcome = readFile(
        path,
        [&](const bookmarks::Bookmark& bookmark) {
            // The outcome of the offer is not needed here, as Merge keeps the counts. The progress
            // counter therefore covers duplicates and scripts too.
            merge.offer(bookmark);
            if (read != nullptr)
                read->fetch_add(1, std::memory_order_relaxed);
            return stop == nullptr || !stop->load(std::memory_order_relaxed);
        },
        stop);
    ImportResult result;
    result.format = outcome.format;
    result.error = outcome.read.error;
    result.stopped = outcome.read.stopped;
    // The format and the reason are already set, while the list and the counts stay empty, so a
    // partly merged list never gets out.
    if (!result.error.isEmpty() || result.stopped)
        return result;
    result.added = std::move(merge.added);
    result.duplicates = merge.duplicates;
    result.scripts = merge.scripts;
    result.noAddress = merge.noAddress;
    return result;
}

// An error outranks a stop, and a stop outranks an empty file. With 5 added, 2 duplicates and 1
// script the text says 5 added and 3 skipped, then gives a reason for each count above zero.
QString importSummary(const ImportResult& result) {
    if (!result.error.isEmpty())
        return result.error;
    if (result.stopped)
        return QStringLiteral("Импорт прерван: ничего не добавлено.");
    const qsizetype total = result.added.size() + result.skipped();
    if (total == 0)
        return QStringLiteral("В файле нет закладок: ничего не добавлено.");
    QString text = QStringLiteral("Добавлено закладок: %1. Пропущено: %2.")
                       .arg(result.added.size())
                       .arg(result.skipped());
    QStringList reasons;
    if (result.duplicates > 0)
        reasons.append(QStringLiteral("уже были в списке — %1").arg(result.duplicates));
    if (result.scripts > 0)
        reasons.append(QStringLiteral("скрипты javascript — %1").arg(result.scripts));
    if (result.noAddress > 0)
        reasons.append(QStringLiteral("без адреса — %1").arg(result.noAddress));
    if (!reasons.isEmpty())
        text += QStringLiteral("\nИз пропущенных: ") + reasons.join(QStringLiteral(", ")) + u'.';
    return text;
}

// error must point to a string; it is written only on failure.
bool exportFile(const QString& path, const QStringList& entries, QString* error) {
    QString reason;
    if (!textfile::writeAtomically(path, bookmarks::writeNetscape(entries), &reason)) {
        *error = QStringLiteral("Файл не записан: %1").arg(reason);
        return false;
    }
    return true;
}

// The path is filled in last, so a "%1" inside a file name is not taken for a place to fill.
QString exportSummary(qsizetype count, const QString& path) {
    return QStringLiteral("Закладок записано: %1, в файл %2.")
        .arg(count)
        .arg(QDir::toNativeSeparators(path));
}

} // namespace velmora::favorites
