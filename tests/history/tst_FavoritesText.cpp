/*
 * Pins down the text form in which a favorites list is stored: a count, a line end, then entries
 * that are each closed by a bar. Building, parsing and mending are checked singly and then as a
 * round trip, since a bar or line break inside an entry would shift whatever follows it. The last
 * tests cover taking the address out of an entry and turning a typed number into a choice. Qt Test
 * pairs a function with the one of the same name ending in _data and runs it once per row.
 */
#include "history/FavoritesText.h"
#include "support/Warnings.h"

#include <QtTest>

using namespace velmora;
using favorites::DeleteChoice;

// Lets the table of readsDeleteAnswer hold the enum in a column. The macro specialises a Qt
// template, so it stands outside any namespace.
Q_DECLARE_METATYPE(DeleteChoice::Kind)

class FavoritesTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void buildsCountLineAndBars() {
        // The bar ends an entry rather than separating two, so two entries give two bars.
        QCOMPARE(favorites::buildText({u"A - a"_qs, u"Б - б"_qs}), u"2\r\nA - a|Б - б|"_qs);
        QCOMPARE(favorites::buildText({}), u"0\r\n"_qs);
    }

    void parses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        // Count 2 takes A and Б; the line end left after the last bar is not read as a third
        // entry.
        QTest::newRow("as written, with the reader's paragraph end")
            << u"2\r\nA|Б|\r\n"_qs << QStringList{u"A"_qs, u"Б"_qs};
        QTest::newRow("empty list") << u"0\r\n\r\n"_qs << QStringList{};
        // Three bars make four pieces. Count 5 reaches the fourth, whose line end is dropped,
        // leaving an empty entry; no fifth is made up.
        QTest::newRow("count beyond the entries: what follows the last bar")
            << u"5\r\nA|B|C|\r\n"_qs << QStringList{u"A"_qs, u"B"_qs, u"C"_qs, QString()};
        // The count does not fit in 32 bits, yet the result is bounded by the pieces: three bars,
        // four empty entries.
        QTest::newRow("a count far beyond the pieces makes no more entries than they are")
            << u"99999999999\r\n|||\r\n"_qs << QStringList(4, QString());
        // An unmended bar inside a title uses up the count: both entries come from the first
        // favorite and "B - b" is not reached. Blanks beside the bar stay.
        QTest::newRow("count stops the reading")
            << u"2\r\nNews | Site - a|B - b|\r\n"_qs << QStringList{u"News "_qs, u" Site - a"_qs};
        QTest::newRow("LF alone after the count") << u"1\nA|"_qs << QStringList{u"A"_qs};
        QTest::newRow("blanks around the count") << u" 1 \r\nA|"_qs << QStringList{u"A"_qs};
    }
    void parses() {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        const favorites::ParsedText parsed = favorites::parseText(text);
        QCOMPARE(parsed.error, QString());
        QCOMPARE(parsed.entries, entries);
    }

    void refusesTextWithoutCount_data() {
        QTest::addColumn<QString>("text");
        // The leading 2 is no help: without a line break nothing ends the count.
        QTest::newRow("no line break") << u"2A|B|"_qs;
        QTest::newRow("not a number") << u"два\r\nA|B|"_qs;
        QTest::newRow("negative") << u"-1\r\nA|"_qs;
        QTest::newRow("empty first line") << u"\r\nA|"_qs;
        QTest::newRow("empty") << QString();
    }
    void refusesTextWithoutCount() {
        QFETCH(QString, text);
        const favorites::ParsedText parsed = favorites::parseText(text);
        // A refusal must carry an error, because its empty list alone would look like a valid "0"
        // text.
        QVERIFY(!parsed.error.isEmpty());
        QVERIFY(parsed.entries.isEmpty());
    }

    void mendsWhatWouldSplitAnEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("mended");
        QTest::newRow("bars") << u"Новости | Сайт|x - http://a/"_qs
                              << u"Новости ¦ Сайт¦x - http://a/"_qs;
        // CR LF becomes one blank, not two; the Unicode line separator counts as a break too.
        QTest::newRow("line breaks") << u"a\r\nb\nc\rd\u2028e"_qs << u"a b c d e"_qs;
        QTest::newRow("nothing to mend")
            << u"Яндекс - http://ya.ru/"_qs << u"Яндекс - http://ya.ru/"_qs;
    }
    void mendsWhatWouldSplitAnEntry() {
        QFETCH(QString, entry);
        QFETCH(QString, mended);
        QCOMPARE(favorites::mendEntry(entry), mended);
        // The second entry is the probe: a bar surviving in the first would use up the count of 2
        // and push "last" out.
        const QString text = favorites::buildText({mended, u"last"_qs});
        QCOMPARE(favorites::parseText(text + u"\r\n"_qs).entries,
                 QStringList({mended, u"last"_qs}));
    }

    void takesAddressAfterLastSeparator() {
        QCOMPARE(favorites::addressOf(u"Яндекс - http://ya.ru/"_qs), u"http://ya.ru/"_qs);
        // The last " - " decides, so a title may contain the separator itself.
        QCOMPARE(favorites::addressOf(u"A - B - http://c/"_qs), u"http://c/"_qs);
        QCOMPARE(favorites::addressOf(u"http://bare/"_qs), u"http://bare/"_qs);
    }

    void readsDeleteAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<DeleteChoice::Kind>("kind");
        // The casts in the rows matter: a plain -1 is an int and would not match this column's
        // type.
        QTest::addColumn<qsizetype>("index");
        using Kind = DeleteChoice::Kind;
        QTest::newRow("cancelled or empty") << QString() << Kind::Nothing << qsizetype(-1);
        QTest::newRow("blank") << u"  "_qs << Kind::Nothing << qsizetype(-1);
        // Zero counts as no choice, like an empty answer, while -1 is a wrong number.
        QTest::newRow("zero") << u"0"_qs << Kind::Nothing << qsizetype(-1);
        QTest::newRow("first") << u"1"_qs << Kind::Remove << qsizetype(0);
        // Answers count from 1 and the index from 0: " 3 " gives 2, the last of three entries.
        QTest::newRow("last, blanks around") << u" 3 "_qs << Kind::Remove << qsizetype(2);
        QTest::newRow("count plus one") << u"4"_qs << Kind::WrongNumber << qsizetype(-1);
        QTest::newRow("text") << u"два"_qs << Kind::WrongNumber << qsizetype(-1);
        QTest::newRow("fraction") << u"1.5"_qs << Kind::WrongNumber << qsizetype(-1);
        QTest::newRow("negative") << u"-1"_qs << Kind::WrongNumber << qsizetype(-1);
        QTest::newRow("too large for any number")
            << u"99999999999999999999999"_qs << Kind::WrongNumber << qsizetype(-1);
    }
    void readsDeleteAnswer() {
        QFETCH(QString, answer);
        QFETCH(DeleteChoice::Kind, kind);
        QFETCH(qsizetype, index);
        const DeleteChoice choice = favorites::deleteChoice(answer, 3);
        QCOMPARE(choice.kind, kind);
        QCOMPARE(choice.index, index);
    }
};

QTEST_GUILESS_MAIN(FavoritesTextTest)
#include "tst_FavoritesText.moc"
