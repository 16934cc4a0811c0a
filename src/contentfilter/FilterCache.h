#pragma once

#include "contentfilter/FilterEngine.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace velmora::contentfilter {

// The key of the compiled engine of these lists: the hashes of their names and texts, and the
// program's version; a cache of any other key is never trusted.
std::string engineCacheKey(const std::vector<ListText>& lists, const QString& version);

struct EngineLoad {
    std::shared_ptr<const FilterEngine> engine;
    bool fromCache = false;
    // Why the cache was not used, when it was there (another version, cut, corrupt), and
    // whether the new one could not be written: for the window and stderr.
    QStringList notes;
    qint64 milliseconds = 0;
};

// The engine of `lists`: from the compiled cache at `cachePath` when its key matches and it
// loads, otherwise built from the texts and written back to the cache, atomically. Takes
// seconds for large lists on a fresh start: run it off the UI thread.
EngineLoad loadOrBuildEngine(const std::vector<ListText>& lists, const QString& version,
                             const QString& cachePath);

} // namespace velmora::contentfilter
