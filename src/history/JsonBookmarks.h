#pragma once

#include "history/Bookmark.h"

#include <QByteArrayView>

// The bookmark files in JSON: Chromium's and Google Chrome's "Bookmarks", Falkon's
// "bookmarks.json". Both hold an object "roots" of folders; a folder has "children", each a
// folder ("type": "folder"), a link ("type": "url", "name", "url") or a separator. The files
// are read as they lie in memory, with no tree of their values (a file of 100,000 bookmarks
// costs little beyond the entries it gives); nesting deeper than any browser writes is refused,
// names are cut at MaxTitleBytes and a link whose address is longer than MaxAddressBytes has
// none.
namespace velmora::bookmarks {

enum class JsonKind { None, Chromium, Falkon };

// Reads either, telling which it was by its roots (Falkon's have a menu and unsorted ones).
ReadResult readJson(QByteArrayView bytes, const Sink& take, JsonKind* kind);

// Reads every link of a Chromium file, root by root (the bookmarks bar, the other bookmarks,
// the mobile ones), each in the order of its folders.
ReadResult readChromium(QByteArrayView bytes, const Sink& take);

// Reads every link of a Falkon file: its toolbar, menu, other and unsorted bookmarks.
ReadResult readFalkon(QByteArrayView bytes, const Sink& take);

} // namespace velmora::bookmarks
