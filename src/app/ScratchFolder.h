#pragma once

#include <QString>

// Working copies the program makes in the temporary folder (a database being read, a file
// being checked) live in folders named after what they hold and the process that made them:
// <temp>/velmora-<what>-<pid>-XXXXXX. The process removes its own as it finishes with them;
// what a killed one left is removed at the next start.
namespace velmora {

// The template for QTemporaryDir.
QString scratchFolderTemplate(const QString& what);

// Removes the scratch folders of this user whose process no longer runs, and the settings
// copies that older versions left in <temp>/velmora-XXXXXX. Returns how many went.
int removeStaleScratchFolders(const QString& tempFolder = {});

} // namespace velmora
