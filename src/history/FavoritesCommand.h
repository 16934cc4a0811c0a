#pragma once

#include "app/CommandLine.h"

#include <QString>
#include <atomic>

namespace velmora::favorites {

struct CommandResult {
    int exitStatus = 0;
    QString output; // for standard output
    QString error;  // for standard error
};

// Checks the file of "--import-bookmarks" before it goes to a running program: an error when
// it is not a file of a format that can be read, nothing when it is. Only its start is read.
QString checkImportFile(const QString& path);

// "--import-bookmarks FILE" or "--export-bookmarks FILE" without a window: the favorites file
// of the application folder read, merged with the bookmark file and written back, or written
// out. A favorites file that cannot be read is left as it is and nothing is imported.
// `stop`, when given, is watched: a stopped import writes nothing.
CommandResult runCommand(const BookmarkFileRequest& request, const QString& appFolder,
                         const std::atomic_bool* stop = nullptr);

// runCommand for the command line, its output written out: the command runs on a worker
// thread while this one waits for it or for SIGTERM, SIGINT or SIGHUP, which stop it (the
// working copies removed, nothing written) and end the process as the signal would. Returns
// the exit status.
int runCommandStoppable(const BookmarkFileRequest& request, const QString& appFolder);

} // namespace velmora::favorites
