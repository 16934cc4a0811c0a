#pragma once

#include "app/CommandLine.h"

#include <QString>

namespace velmora::favorites {

struct CommandResult {
    int exitStatus = 0;
    QString output; // for standard output
    QString error;  // for standard error
};

// Checks the file of "--import-bookmarks" before it goes to a running program: an error when
// it is not a bookmark file that can be read, nothing when it is.
QString checkImportFile(const QString& path);

// "--import-bookmarks FILE" or "--export-bookmarks FILE" without a window: the favorites file
// of the application folder read, merged with the bookmark file and written back, or written
// out. A favorites file that cannot be read is left as it is and nothing is imported.
CommandResult runCommand(const BookmarkFileRequest& request, const QString& appFolder);

} // namespace velmora::favorites
