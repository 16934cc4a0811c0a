#pragma once

#include "history/Bookmark.h"

#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <atomic>

class QFile;

// Bookmarks of other browsers into the favorites, and the favorites out to them.
namespace velmora::favorites {

// What becomes of a bookmark offered to the favorites.
enum class Offer {
    Added,
    Duplicate, // its address is in the list already
    Script,    // a javascript: bookmarklet
    NoAddress, // no address to open (none, or a Firefox query "place:")
    OverLimit, // new, but MaxImported were added already
};

// The entry a bookmark makes: "title - address", the title after the folder path
// ("Папка / Подпапка / Заголовок") when `withFolders`, the address as the title when it has
// none, passwords of the address hidden, stored as every entry is.
QString entryOf(const bookmarks::Bookmark& bookmark, bool withFolders);

// Adds bookmarks to a list once each: an address already in it (favoriteKey) is not added
// again.
class Merge {
public:
    Merge(const QStringList& existing, bool withFolders);

    Offer offer(const bookmarks::Bookmark& bookmark);

    QStringList added;
    qsizetype duplicates = 0;
    qsizetype scripts = 0;
    qsizetype noAddress = 0;
    qsizetype overLimit = 0; // new ones offered once MaxImported were added

private:
    // Whether a key is among those taken: keys are kept as their hashes, which point to the
    // entries they came from, so that a list of any size costs little beyond its entries.
    bool contains(const QString& key, size_t hash) const;

    bool withFolders_;
    QStringList existing_;
    QMultiHash<size_t, qsizetype> keys_; // index in existing_, then in added
};

enum class Format { Unknown, Netscape, Chromium, Falkon, Firefox };

// The most bookmarks one import adds; the rest are counted and told.
inline constexpr qsizetype MaxImported = 1'000'000;

struct ImportResult {
    Format format = Format::Unknown;
    QStringList added;
    qsizetype duplicates = 0;
    qsizetype scripts = 0;
    qsizetype noAddress = 0;
    qsizetype overLimit = 0; // new ones beyond MaxImported
    QString error;           // why nothing was added; empty when the file was read
    bool stopped = false;

    qsizetype skipped() const { return duplicates + scripts + noAddress + overLimit; }
};

struct ReadOutcome {
    Format format = Format::Unknown;
    bookmarks::ReadResult read;
};

// Why a file cannot be read as a bookmark file before it is opened (a FIFO, a device, a
// socket, a folder would block or never end); empty for a regular file.
QString refuseSpecialFile(const QString& path);

// Whether the start of a file is that of a format the import reads.
bool looksLikeBookmarkFile(QByteArrayView start);

// Opens a bookmark file for reading: refused as a special file, unopened, or of no format the
// import reads, with the reason for the user; empty when it is open and its start is one.
QString openBookmarkFile(const QString& path, QFile& file);

// Reads a bookmark file of any of the formats, told by its content, not its name. The file
// is opened once.
ReadOutcome readFile(const QString& path, const bookmarks::Sink& take,
                     const std::atomic_bool* stop = nullptr);

// Reads a bookmark file of any of the formats (told by its content, not its name) and merges
// its bookmarks into `existing`. A file that cannot be read whole adds nothing. `stop`, when
// given, is watched, and `read` counts the bookmarks read so far. Runs on any thread.
ImportResult importFile(const QString& path, const QStringList& existing, bool withFolders,
                        const std::atomic_bool* stop = nullptr,
                        std::atomic<qint64>* read = nullptr);

// What the box after an import says.
QString importSummary(const ImportResult& result);

// Writes the favorites to a Netscape bookmark file; the old file is replaced only by a whole
// new one. On failure returns false and puts the reason into *error.
bool exportFile(const QString& path, const QStringList& entries, QString* error);

// What the command line and the box after an export say.
QString exportSummary(qsizetype count, const QString& path);

} // namespace velmora::favorites
