/*
 * Builds the web address that shows an engine's results for a query. The engines differ only in
 * data: a table row holds the host and the fixed text around the query, and resultsAddress() joins
 * them in one order for all. Wikipedia alone also takes a language code, which wikipediaAddress()
 * looks up from the language's name in the list.
 */
#include "search/SearchEngines.h"

#include "app/Config.h"

#include <QUrl>
#include <algorithm>
#include <array>

namespace velmora::search {

namespace {

// The fixed parts go into the address as they stand, and only the query is encoded. A new row must
// therefore bring its own "?", "&" and "=".
const std::array<EngineEntry, 8>& table() {
    namespace c = config;
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::array<EngineEntry, 8> engines{{
        {Engine::Google,
         c::GoogleSearchHost,
         QStringLiteral("/search?hl=ru&q=+"),
         false,
         {},
         QStringLiteral("&btnG=Поиск&lr=")},
        {Engine::Aport,
         c::AportSearchHost,
         QStringLiteral("/scripts/template.dll?That=std&r="),
         false,
         {},
         {}},
        {Engine::Mail,
         c::MailSearchHost,
         QStringLiteral("/search?lfilter=y&mailru=1&q="),
         false,
         {},
         {}},
        {Engine::Rambler,
         c::RamblerHost,
         QStringLiteral("/srch?set=www&words="),
         true,
         QStringLiteral("&btnG="),
         {}},
        {Engine::RedTram,
         c::RedTramSearchHost,
         QStringLiteral("/?q="),
         true,
         QStringLiteral("&go="),
         {}},
        {Engine::Yandex,
         c::YandexHost,
         QStringLiteral("/yandsearch?text="),
         false,
         {},
         QStringLiteral("&stype=www")},
        {Engine::AltaVista,
         c::AltaVistaHost,
         QStringLiteral("/web/results?itag=ody&q="),
         false,
         {},
         QStringLiteral("&kgs=0&kls=0")},
        {Engine::Wikipedia,
         c::WikipediaDomain,
         QStringLiteral("/wiki/Special:Search?search="),
         false,
         {},
         QStringLiteral("&go=Go")},
    }};
    return engines;
}

} // namespace

const EngineEntry& engineEntry(Engine engine) {
    const auto& engines = table();
    // The result is used without comparing it to end(), so every Engine value must have a row in
    // the table.
    return *std::find_if(engines.begin(), engines.end(),
                         [engine](const EngineEntry& e) { return e.engine == engine; });
}

// Encodes the UTF-8 bytes, leaving Latin letters, digits and "-._~" alone: "a b&c" becomes
// "a%20b%26c", and "я" becomes "%D1%8F". An "&" in the query thus cannot begin a new parameter.
// The outcome is plain ASCII, so fromLatin1 loses nothing.
QString encodeQuery(const QString& query) {
    return QString::fromLatin1(QUrl::toPercentEncoding(query));
}

QString resultsAddress(Engine engine, const QString& query, const QString& languageCode) {
    const EngineEntry& e = engineEntry(engine);
    const QString q = encodeQuery(query);
    QString address = QStringLiteral("http://");
    // The language is chosen by subdomain: "ru" puts "ru." before the Wikipedia domain. Other
    // engines ignore languageCode.
    if (engine == Engine::Wikipedia)
        address += languageCode + u'.';
    // For Yandex and the query "a b" this adds the host and "/yandsearch?text=a%20b"; the last
    // line then adds "&stype=www".
    address += e.host + e.beforeQuery + q;
    // Rambler and RedTram get the query a second time, as the value of another parameter: "cat" on
    // Rambler gives "words=cat&btnG=cat".
    if (e.queryTwice)
        address += e.betweenQueries + q;
    return address + e.afterQuery;
}

// The span points into a static array, so callers may keep it. The names double as lookup keys for
// wikipediaCode(), so a changed spelling here must also change wherever that name is passed in.
std::span<const WikipediaLanguage> wikipediaLanguages() {
    // The Ukrainian entry has a Latin small i as its fifth letter, in the list and when
    // compared.
    static const std::array<WikipediaLanguage, 18> languages{{
        {QStringLiteral("Русский"), QStringLiteral("ru")},
        {QStringLiteral("English"), QStringLiteral("en")},
        {QStringLiteral("Catala"), QStringLiteral("ca")},
        {QStringLiteral("Deutch"), QStringLiteral("de")},
        {QStringLiteral("Espanol"), QStringLiteral("es")},
        {QStringLiteral("Francais"), QStringLiteral("fr")},
        {QStringLiteral("Nederlands"), QStringLiteral("nl")},
        {QStringLiteral("Norsk"), QStringLiteral("no")},
        {QStringLiteral("Japanese"), QStringLiteral("ja")},
        {QStringLiteral("Polski"), QStringLiteral("pl")},
        {QStringLiteral("Portugues"), QStringLiteral("pt")},
        {QStringLiteral("Romana"), QStringLiteral("ro")},
        {QStringLiteral("Turkce"), QStringLiteral("tr")},
        {QStringLiteral("Украiнська"), QStringLiteral("uk")},
        {QStringLiteral("Svenska"), QStringLiteral("sv")},
        {QStringLiteral("Suomi"), QStringLiteral("fi")},
        {QStringLiteral("Volapuk"), QStringLiteral("vo")},
        {QStringLiteral("Italiano"), QStringLiteral("it")},
    }};
    return languages;
}

// Compares the whole name, case included: "English" gives "en", while "english" finds nothing and
// gives an empty string.
QString wikipediaCode(const QString& language) {
    const auto languages = wikipediaLanguages();
    const auto found =
        std::find_if(languages.begin(), languages.end(),
                     [&](const WikipediaLanguage& l) { return l.entry == language; });
    return found == languages.end() ? QString() : found->code;
}

// Takes the language by its name in the list, such as "Polski", and not by its code; the name must
// be one of those entries.
QString wikipediaAddress(const QString& language, const QString& query) {
    return resultsAddress(Engine::Wikipedia, query, wikipediaCode(language));
}

} // namespace velmora::search
