/*
 * Checks the search addresses as plain text, without a window or a browser. Each engine is paired
 * with each sample query; the address built must equal a pattern filled with a hand-written
 * encoding, and must then decode to what was typed. Wikipedia has its own tests because its host
 * depends on the language text, and the list of languages is checked against the lookup of their
 * codes.
 */
#include "app/Config.h"
#include "search/SearchEngines.h"
#include "support/Warnings.h"

#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace velmora;
using search::Engine;

// Lets Engine be stored in a QVariant, which is how addColumn() and QFETCH carry it from the data
// function to the test.
Q_DECLARE_METATYPE(velmora::search::Engine)

namespace {

struct EngineCase {
    const char* name;
    Engine engine;
    // The whole address with %1 for each copy of the encoded query.
    QString address;
    // The keys that carry the query.
    QStringList queryKeys;
};

// Only the hosts come from config. Paths, fixed parameters and their order are written out, so a
// change to one of them in the builder fails here. Google's pattern has a "+" before the query,
// and its "Поиск" stays unencoded because addresses are compared as text.
QList<EngineCase> engineCases() {
    namespace c = config;
    const QString http = QStringLiteral("http://");
    return {
        {"Google",
         Engine::Google,
         http + c::GoogleSearchHost + QStringLiteral("/search?hl=ru&q=+%1&btnG=Поиск&lr="),
         {QStringLiteral("q")}},
        {"Aport",
         Engine::Aport,
         http + c::AportSearchHost + QStringLiteral("/scripts/template.dll?That=std&r=%1"),
         {QStringLiteral("r")}},
        {"Mail",
         Engine::Mail,
         http + c::MailSearchHost + QStringLiteral("/search?lfilter=y&mailru=1&q=%1"),
         {QStringLiteral("q")}},
        {"Rambler",
         Engine::Rambler,
         http + c::RamblerHost + QStringLiteral("/srch?set=www&words=%1&btnG=%1"),
         {QStringLiteral("words"), QStringLiteral("btnG")}},
        {"RedTram",
         Engine::RedTram,
         http + c::RedTramSearchHost + QStringLiteral("/?q=%1&go=%1"),
         {QStringLiteral("q"), QStringLiteral("go")}},
        {"Yandex",
         Engine::Yandex,
         http + c::YandexHost + QStringLiteral("/yandsearch?text=%1&stype=www"),
         {QStringLiteral("text")}},
        {"AltaVista",
         Engine::AltaVista,
         http + c::AltaVistaHost + QStringLiteral("/web/results?itag=ody&q=%1&kgs=0&kls=0"),
         {QStringLiteral("q")}},
    };
}

// The encoding is written by hand, so an error in the encoder cannot hide by appearing on both
// sides of the comparison.
struct QueryCase {
    const char* name;
    QString typed;
    QString encoded;
};

// A space must become %20 and a typed plus %2B, so the two cannot be confused: "C++ 100%" gives
// C%2B%2B%20100%25.
const QList<QueryCase> queryCases{
    {"empty", {}, {}},
    {"two words", QStringLiteral("red car"), QStringLiteral("red%20car")},
    {"Cyrillic", QStringLiteral("ёж"), QStringLiteral("%D1%91%D0%B6")},
    {"ampersand", QStringLiteral("AT&T=1"), QStringLiteral("AT%26T%3D1")},
    {"hash", QStringLiteral("C#"), QStringLiteral("C%23")},
    {"plus and percent", QStringLiteral("C++ 100%"), QStringLiteral("C%2B%2B%20100%25")},
};

} // namespace

class SearchEnginesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void builders_data() {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("queryKeys");
        // Seven engines by six queries make 42 rows. A single arg() call fills each %1, so
        // Rambler's "red car" appears under both words and btnG. A second arg() call would go
        // wrong, as it would take the %20 just inserted for a place marker.
        for (const EngineCase& e : engineCases())
            for (const QueryCase& q : queryCases)
                QTest::addRow("%s, %s", e.name, q.name)
                    << e.engine << q.typed << e.address.arg(q.encoded) << e.queryKeys;
    }

    void builders() {
        QFETCH(Engine, engine);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QStringList, queryKeys);

        const QString address = search::resultsAddress(engine, typed);
        QCOMPARE(address, expected);

        // The engine decodes each query key back to exactly the text typed (Google's value
        // keeps its leading "+").
        const QUrlQuery query(QUrl(address, QUrl::StrictMode));
        // Comparing with a list of one value also proves that the key occurs once. Were the '&' of
        // "AT&T=1" left raw, the value would end at "AT". QUrlQuery does not turn "+" into a
        // space, so Google's value for "red car" reads "+red car".
        for (const QString& key : queryKeys) {
            const QString prefix = engine == Engine::Google ? QStringLiteral("+") : QString();
            QCOMPARE(query.allQueryItemValues(key, QUrl::FullyDecoded),
                     QStringList{prefix + typed});
        }
    }

    void wikipedia_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString path = QLatin1Char('.') + config::WikipediaDomain +
                             QStringLiteral("/wiki/Special:Search?search=");
        QTest::newRow("English") << QStringLiteral("English") << QStringLiteral("C# & C++")
                                 << QStringLiteral("http://en") + path +
                                        QStringLiteral("C%23%20%26%20C%2B%2B&go=Go");
        QTest::newRow("last entry")
            << QStringLiteral("Italiano") << QStringLiteral("pizza")
            << QStringLiteral("http://it") + path + QStringLiteral("pizza&go=Go");
        // The typed text is empty here: the address is still built, with nothing between "search="
        // and "&go=Go".
        QTest::newRow("Ukrainian, Latin i")
            << QStringLiteral("Украiнська") << QString()
            << QStringLiteral("http://uk") + path + QStringLiteral("&go=Go");
        // From here on the rows show that the language must match an entry exactly. A Cyrillic і,
        // small letters or a trailing space each give an empty code, and nothing stands before the
        // dot.
        QTest::newRow("Ukrainian, Cyrillic і")
            << QStringLiteral("Українська") << QString()
            << QStringLiteral("http://") + path + QStringLiteral("&go=Go");
        QTest::newRow("small letters")
            << QStringLiteral("english") << QStringLiteral("x")
            << QStringLiteral("http://") + path + QStringLiteral("x&go=Go");
        QTest::newRow("untrimmed") << QStringLiteral("English ") << QStringLiteral("x")
                                   << QStringLiteral("http://") + path + QStringLiteral("x&go=Go");
    }

    void wikipedia() {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(search::wikipediaAddress(language, typed), expected);
    }

    void everyListedLanguageHasItsCode() {
        QSet<QString> codes;
        for (const search::WikipediaLanguage& l : search::wikipediaLanguages()) {
            QCOMPARE(search::wikipediaCode(l.entry), l.code);
            codes.insert(l.code);
        }
        // A set drops repeats, so this asks for 18 different codes. If two of 18 entries shared a
        // code, the size would be 17.
        QCOMPARE(codes.size(), 18);
    }
};

// Nothing here needs a screen, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(SearchEnginesTest)
#include "tst_SearchEngines.moc"
