#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// A bookmark as another browser keeps it, and how the readers of their files hand them on.
namespace velmora::bookmarks {

struct Bookmark {
    QStringList folders; // the folders it lies in, outermost first
    QString title;
    QString address;
};

// Takes each bookmark in the order of the file; false stops the reading.
using Sink = std::function<bool(const Bookmark&)>;
// How far the reading is (bytes, or items when the size is not known); false stops it.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct ReadResult {
    QString error;        // why the file could not be read; empty when it was
    bool stopped = false; // the sink or the progress stopped it
};

// A folder deeper than this is read as if it were at this depth: a file cannot make the
// readers keep a path of any length.
constexpr int MaxFolderDepth = 256;
// A title or a folder's name is cut at this many bytes of the file (64 KiB), whatever holds
// it: a file cannot make a reader keep a text of any length.
constexpr qsizetype MaxTitleBytes = qsizetype(1) << 16;
// An address longer than this (the longest Chromium opens) is none: the bookmark has no
// address to open.
constexpr qsizetype MaxAddressBytes = qsizetype(2) << 20;

} // namespace velmora::bookmarks
