/*
 * Checks the text handling behind the whois window without any widgets: decoding an answer,
 * breaking its long lines for display, finding the server it refers to and wording the error
 * lines. The helpers replay what the window does with the results, cutting the text already held
 * back to the part that stays and then adding the new part. The rule behind most of the cases is
 * that the text depends on the bytes received and not on how they were cut into pieces.
 */
#include "nettools/whois/WhoisText.h"
#include "support/Warnings.h"

#include <QtTest>

using namespace velmora::whois;

namespace {

// Feeds the pieces to a decoder and applies its results as the window does.
QString decodePieces(const QList<QByteArray>& pieces) {
    AnswerDecoder decoder;
    QString text;
    // `keep` counts the characters of the earlier text that stay. The text must be cut before the
    // new part is added: keep 0 replaces everything, keep equal to the present size only appends.
    const auto apply = [&text](const AnswerDecoder::Text& part) {
        text.truncate(part.keep);
        text += part.text;
    };
    for (const QByteArray& piece : pieces)
        apply(decoder.decode(piece));
    // Must come last: an unfinished UTF-8 sequence can be judged only when no more bytes will
    // follow.
    apply(decoder.finish());
    return text;
}

// Windows-1251 is not among Qt's built-in encodings, so Qt needs a converter library such as ICU
// here. encode() gives a lazy result tied to the encoder, and the return type converts it while
// the encoder still exists.
QByteArray cp1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// A box fed as the window feeds it: pieces appended, and text from a position on replaced.
struct Box {
    ShownLines lines;
    QString text;

    void append(QStringView piece) { text += lines.append(piece); }
    // `at` counts characters of the unbroken text. cut() turns it into a position in the shown
    // text, which also holds the added line ends.
    void replaceFrom(qsizetype at, QStringView piece) {
        text.truncate(lines.cut(at));
        // The column is the number of characters after the last line end: "ab\ncd" has size 5 and
        // its line end at 2, which gives 5 - 3 = 2. Without a line end lastIndexOf() is -1 and the
        // column is the whole size. It must be measured after the text is cut.
        lines.setColumn(text.size() - (text.lastIndexOf(u'\n') + 1));
        append(piece);
    }
};

// The reference result: the whole text broken in one call, with fresh state.
QString brokenAtOnce(QStringView text) {
    ShownLines lines;
    return lines.append(text);
}

} // namespace

class WhoisTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void answerDecodedAlikeHoweverItIsCut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LF") << QByteArray("a: 1\nb: 2\n") << QStringLiteral("a: 1\nb: 2\n");
        QTest::newRow("CR LF") << QByteArray("a: 1\r\nb: 2\r\n") << QStringLiteral("a: 1\nb: 2\n");
        // A lone CR ends a line just as CR LF does, so the three line ends here give three LFs.
        QTest::newRow("lone CR and CR at the end")
            << QByteArray("a\rb\r\n\r") << QStringLiteral("a\nb\n\n");
        QTest::newRow("blank lines kept")
            << QByteArray("a\r\n\r\n\nb") << QStringLiteral("a\n\n\nb");
        QTest::newRow("UTF-8") << QStringLiteral("org: ООО «Пример» €\r\n").toUtf8()
                               << QStringLiteral("org: ООО «Пример» €\n");
        // Four bytes become two UTF-16 units, so a cut inside them must not leave half a
        // character.
        QTest::newRow("four-byte UTF-8")
            << QStringLiteral("x 😀 y").toUtf8() << QStringLiteral("x 😀 y");
        QTest::newRow("Windows-1251") << cp1251(QStringLiteral("org: ООО «Пример» №5\r\n"))
                                      << QStringLiteral("org: ООО «Пример» №5\n");
        // Valid UTF-8 first, then a byte that is not: the whole answer is Windows-1251.
        QTest::newRow("UTF-8 look-alike then Windows-1251")
            << QByteArray("\xD0\xB8 \xEF\xF0\xE8") << QStringLiteral("Рё при");
        // The last byte, D1, opens a two-byte sequence that never ends. That makes the whole
        // answer Windows-1251, including D0 9F, which alone would be "П".
        QTest::newRow("ends inside a UTF-8 sequence")
            << QByteArray("ok \xD0\x9F\xD1") << QStringLiteral("ok РџС");
        // The mark stays in the text as U+FEFF, though QStringDecoder drops a leading one by
        // default.
        QTest::newRow("byte order mark kept")
            << QByteArray("\xEF\xBB\xBFtext") << QStringLiteral("\uFEFFtext");
    }

    void answerDecodedAlikeHoweverItIsCut() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(decodePieces({bytes}), expected);
        // Tries every pair of cuts, the ends included, so pieces may be empty and cuts fall inside
        // characters and between CR and LF. An answer of 10 bytes gives 66 combinations.
        for (qsizetype first = 0; first <= bytes.size(); ++first)
            for (qsizetype second = first; second <= bytes.size(); ++second) {
                const QList<QByteArray> pieces = {
                    bytes.left(first), bytes.mid(first, second - first), bytes.mid(second)};
                QCOMPARE(decodePieces(pieces), expected);
            }
    }

    void answerTextGivenAsItArrives() {
        AnswerDecoder decoder;
        const AnswerDecoder::Text first = decoder.decode(QStringLiteral("Домен\r\n").toUtf8());
        QCOMPARE(first.keep, 0);
        QCOMPARE(first.text, QStringLiteral("Домен\n"));
        // F0 opens a four-byte UTF-8 sequence, but F3 cannot continue one, so the answer stops
        // being valid UTF-8 here.
        const AnswerDecoder::Text second = decoder.decode(QByteArray("x: \xF0\xF3"));
        // The earlier text is taken back and decoded again.
        QCOMPARE(second.keep, 0);
        // Each byte of the first piece now counts as a character of its own: the ten bytes of
        // "Домен" show as ten letters and signs.
        QCOMPARE(second.text, QStringLiteral("Р”РѕРјРµРЅ\nx: ру"));
        QVERIFY(!decoder.isUtf8());
        const AnswerDecoder::Text third = decoder.decode(QByteArray("\xF1\r\n"));
        // Once the encoding has changed, later pieces only add to the text. All of it is kept,
        // because the second result replaced everything before it.
        QCOMPARE(third.keep, second.text.size());
        QCOMPARE(third.text, QStringLiteral("с\n"));
    }

    void longLinesBrokenForDisplay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString full(MaxShownLine, u'a');
        QTest::newRow("short lines unchanged")
            << QStringLiteral("a\nbc\n\nd") << QStringLiteral("a\nbc\n\nd");
        // The line's own end follows the full line directly, with no break added before it.
        QTest::newRow("a line that just fits") << full + u'\n' << full + u'\n';
        QTest::newRow("one more character") << full + u'b' << full + u'\n' + u'b';
        // A break comes only when another character follows, so three full lines get two breaks
        // and none at the end.
        QTest::newRow("three lines' worth")
            << full + full + full << full + u'\n' + full + u'\n' + full;
        // A character of two UTF-16 units at the end of a display line goes to the next.
        const QString emoji = QStringLiteral("😀");
        QTest::newRow("surrogate pair kept whole")
            << full.left(MaxShownLine - 1) + emoji + u'c'
            << full.left(MaxShownLine - 1) + u'\n' + emoji + u'c';
    }

    // However the text arrives and is replaced, the box shows it broken as if it came at once.
    void longLinesBrokenForDisplay() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(brokenAtOnce(text), shown);
        // Long texts are sampled at every 997th position. A text shorter than that is tried only
        // with an empty first piece.
        for (qsizetype cut = 0; cut <= text.size(); cut += 997) {
            Box box;
            box.append(QStringView(text).left(cut));
            box.append(QStringView(text).mid(cut));
            QCOMPARE(box.text, shown);
            // Replaced from the cut on (what the window does when the answer is decoded again).
            Box replaced;
            // The filler is broken too when it is long, so the cut lies further on in the shown
            // text than in the unbroken one, and replaceFrom() has to allow for that.
            replaced.append(QString(text.size(), u'z'));
            replaced.replaceFrom(cut, QStringView(text).mid(cut));
            QCOMPARE(replaced.text, brokenAtOnce(QString(cut, u'z') + text.mid(cut)));
        }
    }

    // An empty host means that no referral is expected, and port 0 that the answer names none.
    void referralFound_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("thin registry")
            << QStringLiteral("   Domain Name: EXAMPLE.COM\r\n   Registrar WHOIS Server: "
                              "whois.markmonitor.com\r\n   Registrar URL: x\r\n")
            << QStringLiteral("whois.markmonitor.com") << 0;
        QTest::newRow("refer") << QStringLiteral(
                                      "domain: COM\nrefer:        whois.verisign-grs.com\n")
                               << QStringLiteral("whois.verisign-grs.com") << 0;
        QTest::newRow("whois, any case")
            << QStringLiteral("WHOIS: whois.nic.fr\n") << QStringLiteral("whois.nic.fr") << 0;
        QTest::newRow("scheme, port and slash")
            << QStringLiteral("Registrar WHOIS Server: whois://127.0.0.1:4343/\n")
            << QStringLiteral("127.0.0.1") << 4343;
        // A label without a value does not end the search, and only the first word of a value is
        // taken.
        QTest::newRow("empty value passed over")
            << QStringLiteral("Registrar WHOIS Server:\nwhois: whois.example.net  (main)\n")
            << QStringLiteral("whois.example.net") << 0;
        QTest::newRow("other protocols passed over")
            << QStringLiteral("whois: rwhois://rwhois.example.net:4321\nrefer: whois.arin.net")
            << QStringLiteral("whois.arin.net") << 0;
        // Ports run from 1 to 65535. A line with any other port is dropped whole, not followed
        // with a default port.
        QTest::newRow("bad port passed over")
            << QStringLiteral("refer: whois.a.net:70000\nrefer: whois.a.net:0\nrefer: b.net:x\n")
            << QString() << 0;
        QTest::newRow("not a host name")
            << QStringLiteral("whois: -rf\nrefer: a;b\nwhois: .net\n") << QString() << 0;
        // Only blanks may stand before the label, as the first row shows. Comment signs or another
        // label rule the line out.
        QTest::newRow("label inside a line does not count")
            << QStringLiteral("% see refer: whois.x.net\nremarks: whois: y.net\n") << QString()
            << 0;
        QTest::newRow("none") << QStringLiteral("% no match\n") << QString() << 0;
    }

    void referralFound() {
        QFETCH(QString, answer);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<Referral> referral = findReferral(answer);
        QCOMPARE(referral.has_value(), !host.isEmpty());
        if (referral) {
            QCOMPARE(referral->host, host);
            QCOMPARE(int(referral->port), port);
        }
    }

    void errorLines() {
        QCOMPARE(unreachableLine(QStringLiteral("whois.ripe.net")),
                 QStringLiteral(" whois.ripe.net non disponible !\n"));
        QCOMPARE(receiveErrorLine(), QStringLiteral("Erreur !!!!!\n"));
        // The separator depends on how the text before it ends. After a finished line one LF makes
        // the blank line; after "a" the first LF ends that line and the second makes the blank
        // one.
        QCOMPARE(referralSeparator(u"a\n", QStringLiteral("h")), QStringLiteral("\n--- h ---\n"));
        QCOMPARE(referralSeparator(u"a", QStringLiteral("h")), QStringLiteral("\n\n--- h ---\n"));
    }
};

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(WhoisTextTest)
#include "tst_WhoisText.moc"
