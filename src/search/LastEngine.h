#pragma once

#include "search/SearchEngines.h"

#include <QString>

namespace velmora {
class SettingsStore;
}

namespace velmora::search {

// The engine of the search panel the user searched with last, kept in the settings store;
// Google before any search.
void noteEngineUsed(SettingsStore& settings, Engine engine);
Engine lastUsedEngine(const SettingsStore& settings);

// An engine's name as a menu item says it ("Найти «кошки» в Google").
QString engineName(Engine engine);

// The results address of the phrase on the engine used last (Wikipedia in Russian).
QString phraseSearchAddress(const SettingsStore& settings, const QString& phrase);

} // namespace velmora::search
