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

} // namespace velmora::bookmarks
