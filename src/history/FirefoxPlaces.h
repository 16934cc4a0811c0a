#pragma once

#include "history/Bookmark.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>

class QFile;

// Firefox's bookmarks: the database places.sqlite of a profile, its table moz_bookmarks (the
// tree of folders and links, type 2 and 1) joined with moz_places (the addresses).
namespace velmora::bookmarks {

// Whether the start of a file is an SQLite database.
bool looksLikeSqlite(QByteArrayView start);

// Reads the bookmarks of the menu, the toolbar, the other and the mobile bookmarks, each
// folder in the order Firefox shows it; the tags are not bookmarks of their own and are left
// out. Firefox keeps the database locked and part of it in "places.sqlite-wal" while it runs,
// so the reading is done on a copy of both in a scratch folder (ScratchFolder.h), made once
// from the file already open and removed however the reading ends. Titles are cut at
// MaxTitleBytes. `stop`, when given, is watched while the copy is made. Runs on any thread.
ReadResult readFirefoxPlaces(QFile& database, const Sink& take,
                             const std::atomic_bool* stop = nullptr);

} // namespace velmora::bookmarks
