#pragma once

#include "history/Bookmark.h"

#include <QByteArrayView>

class QIODevice;

namespace velmora::bookmarks {

// Whether the start of a file is a Netscape bookmark file ("<!DOCTYPE
// NETSCAPE-Bookmark-file-1>", or an HTML page of <DL> lists and <A HREF> links).
bool looksLikeNetscape(QByteArrayView start);

// Reads a Netscape bookmark file (UTF-8) piece by piece, as tolerantly as a browser reads HTML:
// each <A HREF> with its title, in the order of the file, inside the folders of the <H3>
// headings whose <DL> lists hold it. A cut file gives the bookmarks before the cut; a tag that
// never ends is dropped.
ReadResult readNetscape(QIODevice& in, const Sink& take, const Progress& progress = {});

// The same for a text in memory.
ReadResult readNetscape(QByteArrayView bytes, const Sink& take);

} // namespace velmora::bookmarks
