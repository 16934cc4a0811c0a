/*
 * Remembers which engine was searched with last, as a short key in the settings store, and builds
 * phrase searches from it. Writing and reading go through the same table, so a key that is written
 * is also recognised.
 */
#include "search/LastEngine.h"

#include "app/Config.h"
#include "app/SettingsStore.h"

#include <array>

namespace velmora::search {

namespace {

const QString Section = QStringLiteral("Поиск");
const QString Key = QStringLiteral("LastEngine");

struct EngineKey {
    Engine engine;
    const char* key;
};

// These strings are what the store holds. If one is changed, a choice saved under the old spelling
// is read back as Google.
constexpr std::array<EngineKey, 8> Keys{{
    {Engine::Google, "Google"},
    {Engine::Aport, "Aport"},
    {Engine::Mail, "Mail"},
    {Engine::Rambler, "Rambler"},
    {Engine::RedTram, "RedTram"},
    {Engine::Yandex, "Yandex"},
    {Engine::AltaVista, "AltaVista"},
    {Engine::Wikipedia, "Wikipedia"},
}};

} // namespace

void noteEngineUsed(SettingsStore& settings, Engine engine) {
    for (const EngineKey& row : Keys)
        if (row.engine == engine)
            settings.SaveSetting(Section, Key, QString::fromLatin1(row.key));
}

Engine lastUsedEngine(const SettingsStore& settings) {
    const QString stored = settings.GetSetting(Section, Key, QString());
    // The match is exact and case-sensitive. A missing setting reads as an empty string, which
    // fits no row and falls through to Google.
    for (const EngineKey& row : Keys)
        if (stored == QLatin1String(row.key))
            return row.engine;
    return Engine::Google;
}

// Russian names stand in the case that follows «в», as in «в Яндексе», so they suit that phrase
// and not a title.
QString engineName(Engine engine) {
    switch (engine) {
    case Engine::Google:
        return QStringLiteral("Google");
    case Engine::Aport:
        return QStringLiteral("Апорте");
    case Engine::Mail:
        return config::MailPortalName;
    case Engine::Rambler:
        return QStringLiteral("Рамблере");
    case Engine::RedTram:
        return QStringLiteral("RedTram");
    case Engine::Yandex:
        return QStringLiteral("Яндексе");
    case Engine::AltaVista:
        return QStringLiteral("AltaVista");
    case Engine::Wikipedia:
        return QStringLiteral("Википедии");
    }
    // Reached only by a value that none of the cases lists.
    return QStringLiteral("Google");
}

// Trimming keeps spaces around a selected phrase from being encoded into the query. The language
// code matters only when the engine is Wikipedia.
QString phraseSearchAddress(const SettingsStore& settings, const QString& phrase) {
    return resultsAddress(lastUsedEngine(settings), phrase.trimmed(), QStringLiteral("ru"));
}

} // namespace velmora::search
