#pragma once

#include <QString>
#include <span>

namespace velmora::search {

enum class Engine { Google, Aport, Mail, Rambler, RedTram, Yandex, AltaVista, Wikipedia };

// One row of the engine table: how a results address is put together around the query.
// Engines that take the query twice (Rambler, RedTram) have a text between the copies.
struct EngineEntry {
    Engine engine;
    QString host;
    QString beforeQuery;
    bool queryTwice = false;
    QString betweenQueries;
    QString afterQuery;
};

// The row of an engine. Wikipedia's host is a language code, a dot and this host.
const EngineEntry& engineEntry(Engine engine);

// The query as the value of an address's query key: UTF-8, percent-encoded, so that the
// engine receives exactly the text typed ("&", "#", "+" and "%" included).
QString encodeQuery(const QString& query);

// The results address of the engine for a query. For Wikipedia the language code comes
// first in the host; the other engines ignore it.
QString resultsAddress(Engine engine, const QString& query, const QString& languageCode = {});

// The languages of the Wikipedia dialog, in the order its list shows them.
struct WikipediaLanguage {
    QString entry;
    QString code;
};
std::span<const WikipediaLanguage> wikipediaLanguages();

// The code of a language entry compared exactly (case-sensitive, untrimmed); empty when the
// text is none of the entries.
QString wikipediaCode(const QString& language);

// The Wikipedia results address for the language as the dialog's list shows it.
QString wikipediaAddress(const QString& language, const QString& query);

} // namespace velmora::search
