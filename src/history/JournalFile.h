#pragma once

#include "history/JournalLines.h"

#include <QString>
#include <optional>

namespace velmora {

// The journal RaVod.vtl in the application folder: one line for every completed navigation,
// oldest first. A copy from Windows may spell the name otherwise; that file is the journal then.
QString journalPath();

// Appends one location. A line that cannot be appended costs nothing else: one line on stderr.
bool appendJournalLine(const QString& location);

// The journal in one read, with the index of its lines; nothing when there is no journal or it
// cannot be read.
std::optional<JournalLines> readJournal();

// Leaves the journal holding exactly one empty line (CR LF).
bool clearJournal();

} // namespace velmora
