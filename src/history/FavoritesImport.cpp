/*
 * Turns bookmark files of other browsers into favorites entries and writes the favorites out as a
 * Netscape file. On import, importFile sets up a Merge over the present list, and readFile picks a
 * reader by the first bytes of the file. The reader hands over one bookmark at a time;
 * Merge::offer makes its entry with entryOf and either keeps it in `added` or raises one of the
 * counters. The present list is left as it is: the result carries the new entries apart from it.
 * It carries none after an error or a stop, and importSummary relies on that.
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
#include <QLocale>
#include <sys/stat.h>

namespace velmora::favorites {

namespace {

// A JSON file is read whole; no browser writes one of this size.
constexpr qint64 MaxJsonBytes = qint64(512) << 20;

const QString FolderSeparator = QStringLiteral(" / ");

// The colon must stand right behind the scheme, so "places:x" is not of the scheme "place": its
// sixth character is "s". The strict size test comes first because it keeps the index inside the
// address.
bool hasScheme(QStringView address, QStringView scheme) {
    return address.size() > scheme.size() && address[scheme.size()] == u':' &&
           address.startsWith(scheme, Qt::CaseInsensitive);
}

// A JSON object, after a byte order mark and white space.
bool looksLikeJson(QByteArrayView start) {
    qsizetype first = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Without the cast to uchar a byte from 0x80 up could be negative and turn into a huge code
    // point.
    while (first < start.size() && QChar::isSpace(uchar(start[first])))
        ++first;
    return first < start.size() && start[first] == '{';
}

} // namespace

// The JSON test asks for no more than an opening brace, so any JSON object passes here; which
// browser's it is comes out when readJson reads it.
bool looksLikeBookmarkFile(QByteArrayView start) {
    return bookmarks::looksLikeSqlite(start) || looksLikeJson(start) ||
           bookmarks::looksLikeNetscape(start);
}

// Title "News" in the folders "Work" and "Daily" with the address about:blank gives "Work / Daily
// / News - about:blank", or "News - about:blank" without folders.
QString entryOf(const bookmarks::Bookmark& bookmark, bool withFolders) {
    // Stored as every entry is, and with no more spaces than a bookmark file would give back.
    // A title or a folder's name may be an address too (the browsers keep an untitled link's
    // address as its title): its passwords go as the address's do.
    const auto clean = [](const QString& text) {
        return html::collapseSpace(hideSignInPasswords(mendEntry(text)));
    };
    const QString address = hideSignInPasswords(mendEntry(bookmark.address).trimmed());
    QString title = clean(bookmark.title);
    // The address is cleaned before this point, so a title borrowed from it shows no password that
    // the address hides.
    if (title.isEmpty())
        title = html::collapseSpace(address);
    if (withFolders) {
        QStringList parts;
        // A folder whose name cleans to nothing is left out, or the path would show two separators
        // in a row.
        for (const QString& folder : bookmark.folders)
            if (QString name = clean(folder); !name.isEmpty())
                parts.append(std::move(name));
        parts.append(title);
        title = parts.join(FolderSeparator);
    }
    // The name and the address as an export splits the entry: at its last " - ".
    const QString entry = title + NameSeparator + address;
    // The entry holds at least the separator just added, so lastIndexOf finds one. An address with
    // " - " in it is split there: title "T" and address "a - b" give the name "T - a" and the
    // address "b". Cutting both halves at the same place keeps the entry the same when it is read
    // back.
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
    // An address that stands twice in the list gets one key, that of its first entry. existing_
    // must be set before this loop, since contains reads the entries through it.
    for (qsizetype i = 0; i < existing.size(); ++i) {
        const QString key = favoriteKey(addressOf(existing[i]));
        const size_t hash = qHash(key);
        if (!contains(key, hash))
            keys_.insert(hash, i);
    }
}

// Different keys may share a hash, so each candidate's key is worked out again from its entry and
// compared. With 3 existing entries, index 4 means added[1]. The indexes hold as long as `added`
// is just appended to while bookmarks are offered.
bool Merge::contains(const QString& key, size_t hash) const {
    for (auto it = keys_.constFind(hash); it != keys_.cend() && it.key() == hash; ++it) {
        const qsizetype index = it.value();
        const QString& entry =
            index < existing_.size() ? existing_[index] : added[index - existing_.size()];
        if (favoriteKey(addressOf(entry)) == key)
            return true;
    }
    return false;
}

// Each call ends in one Offer, and each outcome but Added raises its counter. The order of the
// tests decides what is told: a known address is a duplicate even when the limit is reached, and
// an address repeated within one file is a duplicate too.
Offer Merge::offer(const bookmarks::Bookmark& bookmark) {
    // The address as the entry gives it back, so that the entry is judged as it will be read.
    QString entry = entryOf(bookmark, withFolders_);
    const QString address = addressOf(entry);
    if (hasScheme(address, u"javascript")) {
        ++scripts;
        return Offer::Script;
    }
    if (address.isEmpty() || hasScheme(address, u"place")) {
        ++noAddress;
        return Offer::NoAddress;
    }
    const QString key = favoriteKey(address);
    const size_t hash = qHash(key);
    if (contains(key, hash)) {
        ++duplicates;
        return Offer::Duplicate;
    }
    // An entry over the limit leaves no key behind, so the same new address offered twice from
    // here on counts twice.
    if (added.size() >= MaxImported) {
        ++overLimit;
        return Offer::OverLimit;
    }
    // The key must go in before the append, while the sizes still give the place the entry will
    // take: 3 existing and 2 added give 5, which contains reads as added[2].
    keys_.insert(hash, existing_.size() + added.size());
    added.append(std::move(entry));
    return Offer::Added;
}

QString refuseSpecialFile(const QString& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes and a link to a folder is
    // refused.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {}; // a missing file is told by its opening
    const QString what = S_ISDIR(info.st_mode)    ? QStringLiteral("папка")
                         : S_ISFIFO(info.st_mode) ? QStringLiteral("канал (FIFO)")
                         : S_ISSOCK(info.st_mode) ? QStringLiteral("сокет")
                                                  : QStringLiteral("устройство");
    // Both values go into one arg call, so a "%2" inside the path is not taken for a place to
    // fill.
    return QStringLiteral("%1 — %2, а не файл: закладки читаются только из обычного файла.")
        .arg(QDir::toNativeSeparators(path), what);
}

QString openBookmarkFile(const QString& path, QFile& file) {
    if (QString refused = refuseSpecialFile(path); !refused.isEmpty())
        return refused;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Файл %1 не открывается: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    // peek leaves the reading position at the start, so readFile can look at the same bytes again
    // and the reader still gets the whole file.
    if (!looksLikeBookmarkFile(file.peek(64 << 10)))
        return QStringLiteral("Файл %1 — не файл закладок: Velmora читает файлы закладок HTML, "
                              "Bookmarks Chromium и Google Chrome, places.sqlite Firefox и "
                              "bookmarks.json Falkon.")
            .arg(QDir::toNativeSeparators(path));
    return {};
}

ReadOutcome readFile(const QString& path, const bookmarks::Sink& take,
                     const std::atomic_bool* stop) {
    ReadOutcome outcome;
    QFile file;
    // A file refused here leaves with the format Unknown, and `take` is not called.
    if (outcome.read.error = openBookmarkFile(path, file); !outcome.read.error.isEmpty())
        return outcome;
    const QByteArray start = file.peek(64 << 10);
    if (bookmarks::looksLikeSqlite(start)) {
        outcome.format = Format::Firefox;
        outcome.read = bookmarks::readFirefoxPlaces(file, take, stop);
    } else if (looksLikeJson(start)) {
        if (file.size() > MaxJsonBytes) {
            outcome.read.error = QStringLiteral("Файл %1 слишком велик для файла закладок JSON.")
                                     .arg(QDir::toNativeSeparators(path));
            return outcome;
        }
        // Mapped, not read: the file's pages are the system's to drop, and the reader keeps
        // only what it hands on.
        const qint64 size = file.size();
        // An empty range cannot be mapped, so a size of 0 goes on with a null pointer and an empty
        // view rather than as a failure.
        const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
        if (mapped == nullptr && size > 0) {
            outcome.read.error = QStringLiteral("Файл %1 не читается: %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString());
            return outcome;
        }
        bookmarks::JsonKind kind = bookmarks::JsonKind::None;
        const QByteArrayView bytes(reinterpret_cast<const char*>(mapped), size);
        // readJson is not given `stop`; a stop reaches it through `take` returning false.
        outcome.read = bookmarks::readJson(bytes, take, &kind);
        // `bytes` looks into the mapping, so the mapping may go once readJson has returned, not
        // sooner.
        if (mapped != nullptr)
            file.unmap(const_cast<uchar*>(mapped));
        outcome.format = kind == bookmarks::JsonKind::Falkon ? Format::Falkon : Format::Chromium;
    } else {
        // No test is needed for the last format: openBookmarkFile let the file through, and the
        // other two formats are ruled out above.
        outcome.format = Format::Netscape;
        outcome.read = bookmarks::readNetscape(file, take, [stop](qint64, qint64) {
            return stop == nullptr || !stop->load(std::memory_order_relaxed);
        });
    }
    return outcome;
}

ImportResult importFile(const QString& path, const QStringList& existing, bool withFolders,
                        const std::atomic_bool* stop, std::atomic<qint64>* read) {
    Merge merge(existing, withFolders);
    // The counter goes up for every bookmark handed over, skipped ones too, so it shows progress
    // and not the number added. Relaxed order is enough, as neither atomic guards other data.
    const ReadOutcome outcome = readFile(
        path,
        [&](const bookmarks::Bookmark& bookmark) {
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
    // What was merged before an error or a stop is dropped here, so an import adds its bookmarks
    // after a full reading or not at all. The format is still told.
    if (!result.error.isEmpty() || result.stopped)
        return result;
    result.added = std::move(merge.added);
    result.duplicates = merge.duplicates;
    result.scripts = merge.scripts;
    result.noAddress = merge.noAddress;
    result.overLimit = merge.overLimit;
    return result;
}

// With 5 added, 2 duplicates and 1 script the text says 5 added and 3 skipped, then names the two
// reasons with their numbers. Reasons with a count of 0 are left out.
QString importSummary(const ImportResult& result) {
    if (!result.error.isEmpty())
        return result.error;
    if (result.stopped)
        return QStringLiteral("Импорт прерван: ничего не добавлено.");
    // Skipped bookmarks count here, so a file of nothing but duplicates is told as 0 added, not as
    // a file without bookmarks.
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
    if (result.overLimit > 0)
        reasons.append(QStringLiteral("сверх предела в %1 закладок за один импорт — %2")
                           .arg(QLocale(QLocale::Russian).toString(MaxImported))
                           .arg(result.overLimit));
    if (!reasons.isEmpty())
        text += QStringLiteral("\nИз пропущенных: ") + reasons.join(QStringLiteral(", ")) + u'.';
    return text;
}

// Passwords are hidden in a copy; the caller's entries stay as they are. `error` must point to a
// string, since a failure writes to it without a test.
bool exportFile(const QString& path, const QStringList& entries, QString* error) {
    // A list written by an older program may still hold passwords: none goes out.
    QStringList hidden;
    hidden.reserve(entries.size());
    for (const QString& entry : entries)
        hidden.append(hideSignInPasswords(entry));
    QString reason;
    if (!textfile::writeAtomically(path, bookmarks::writeNetscape(hidden), &reason)) {
        *error = QStringLiteral("Файл не записан: %1").arg(reason);
        return false;
    }
    return true;
}

QString exportSummary(qsizetype count, const QString& path) {
    // The path is filled in last, so a percent sign in it is not taken for a place to fill.
    return QStringLiteral("Закладок записано: %1, в файл %2.")
        .arg(count)
        .arg(QDir::toNativeSeparators(path));
}

} // namespace velmora::favorites
