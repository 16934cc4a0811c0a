/*
 * Tests the conversion between plain text and RTF in both directions, without windows or files.
 * The writer is compared with the exact bytes expected of it, then its output is read back, and
 * the reader is also given RTF from other sources, with nested groups, fallbacks, code pages and
 * damaged ends. The reader's answer is plain text with CR LF between lines.
 */
#include "history/RtfReader.h"
#include "history/RtfWriter.h"

#include <QtTest>

using namespace velmora;

// What the Windows rich-text control of a Russian system saves for "3", CR LF and three
// entries, two of them Cyrillic, ending with the NUL it sometimes leaves behind.
static const char WindowsControlText[] =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 MS Sans "
    "Serif;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs17 3\\par\r\n"
    "\\'cd\\'ee\\'e2\\'ee\\'f1\\'f2\\'e8 - http://news.ru/|Yandex - "
    "http://www.yandex.ru/|\\'cf\\'ee\\'f7\\'f2\\'e0 - http://mail.ru/|\\par\r\n"
    "}\r\n\0";
// The length is given because the text contains a NUL, at which a constructor without a length
// would stop. One is subtracted to drop only the terminator that the compiler adds.
static const QByteArray WindowsControlFile(WindowsControlText, sizeof WindowsControlText - 1);

class RtfTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesWhatTheWindowsControlWrites() {
        // Cyrillic letters become hex bytes of code page 1251, braces and the backslash get a
        // backslash before them, and the last line gets its own \par though the text has no line
        // end there.
        QCOMPARE(rtf::fromPlainText(u"Пр\r\nx{\\}"),
                 QByteArray("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil"
                            "\\fcharset204 MS Sans Serif;}}\r\n"
                            "\\viewkind4\\uc1\\pard\\f0\\fs17 \\'cf\\'f0\\par\r\n"
                            "x\\{\\\\\\}\\par\r\n"
                            "}\r\n"));
    }

    void writesOtherCharactersAsUnicodeWithFallback() {
        const QByteArray written = rtf::fromPlainText(u"中😀€¦");
        QVERIFY2(written.contains("\\u20013?\\u-10179?\\u-8704?\\'88\\'a6\\par"),
                 written.constData());
    }

    void readsBackWhatItWrites_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cyrillic and latin")
            << u"2\r\nНовости ¦ Сайт - http://a/?q=ёЁ|Yandex - http://ya.ru/|"_qs
            << u"2\r\nНовости ¦ Сайт - http://a/?q=ёЁ|Yandex - http://ya.ru/|\r\n"_qs;
        QTest::newRow("rtf's own characters") << u"{a}\\b\\par {"_qs << u"{a}\\b\\par {\r\n"_qs;
        // A lone LF and a lone CR each count as a line end, and both come back as CR LF.
        QTest::newRow("tab, lone LF and CR") << u"a\tb\nc\rd"_qs << u"a\tb\r\nc\r\nd\r\n"_qs;
        QTest::newRow("beyond the code page") << u"中文 😀 ǅ"_qs << u"中文 😀 ǅ\r\n"_qs;
        // The fallback character stands between the number and the digit, so the "1" is not read
        // as part of the code.
        QTest::newRow("digits after unicode") << u"中1 €2"_qs << u"中1 €2\r\n"_qs;
        // The blank after a control word only ends that word; the blanks of the text itself must
        // survive.
        QTest::newRow("leading blanks") << u"  x"_qs << u"  x\r\n"_qs;
        QTest::newRow("control characters") << u"a\u0001\u007Fb"_qs << u"a\u0001\u007Fb\r\n"_qs;
        QTest::newRow("empty") << QString() << u"\r\n"_qs;
    }
    void readsBackWhatItWrites() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QByteArray written = rtf::fromPlainText(text);
        QVERIFY(rtf::isRtf(written));
        QCOMPARE(rtf::toPlainText(written), expected);
    }

    void readsAnyRtf_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows control, cyrillic")
            << WindowsControlFile
            << u"3\r\nНовости - http://news.ru/|Yandex - http://www.yandex.ru/|Почта - "
               "http://mail.ru/|\r\n"_qs;
        QTest::newRow("wordpad, generator and cyrillic font name")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss"
                          "\\fcharset204{\\*\\fname Arial;}Arial CYR;}}\r\n"
                          "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs20 "
                          "\\'c0\\'e1\\par\r\n}\r\n")
            << u"Аб\r\n"_qs;
        QTest::newRow("unicode with the default fallback")
            << QByteArray("{\\rtf1\\ansi \\u1055?\\u1088?}") << u"Пр"_qs;
        // With no fallback announced, nothing is skipped after a code. The blank before "x" ends
        // the number and is not text.
        QTest::newRow("uc0") << QByteArray("{\\rtf1\\ansi\\uc0\\u1055\\u1088 x}") << u"Прx"_qs;
        // Each hex escape counts as one fallback character, so both are skipped and the "!" stays.
        QTest::newRow("uc2 with hex fallbacks")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251\\uc2\\u1055\\'cf\\'cf!}") << u"П!"_qs;
        // The count of 2 is dropped at the closing brace, and the second code skips a single
        // character again.
        QTest::newRow("uc ends with its group")
            << QByteArray("{\\rtf1\\ansi{\\uc2\\u1055\\'3f\\'3f}\\u1088?}") << u"Пр"_qs;
        QTest::newRow("negative unicode, surrogates")
            << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << u"😀"_qs;
        QTest::newRow("nested groups")
            << QByteArray("{\\rtf1{\\b bold {\\i both}} plain}") << u"bold both plain"_qs;
        // The whole group goes, nested groups included, and the \par inside it adds no line.
        QTest::newRow("ignorable destinations")
            << QByteArray("{\\rtf1 a{\\*\\unknown hidden{nested \\par}}b{\\*\\ud{\\u1055?}}}")
            << u"ab"_qs;
        QTest::newRow("tables, info and pictures")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                          "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
                          "x{\\pict\\pngblip 89504e47}y}")
            << u"xy"_qs;
        // The two raw bytes after the blank are "}{". They must be skipped by count, as reading
        // them as braces would upset the nesting.
        QTest::newRow("binary data") << QByteArray("{\\rtf1 a{\\pict\\bin2 }{}b}") << u"ab"_qs;
        // The bare CR LF in the source is only layout; lines come from \par and \line.
        QTest::newRow("escapes, tab and line")
            << QByteArray("{\\rtf1 \\{x\\}\\\\y\\tab z\\line w\\par\r\nv\\~!}")
            << u"{x}\\y\tz\r\nw\r\nv\u00A0!"_qs;
        // Byte E9 is "é" in code page 1252 and "й" in 1251. The closing brace brings back the font
        // in use before the group, and \plain returns to the default font.
        QTest::newRow("code page of each font")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}"
                          "{\\f1\\fcharset204 Arial CYR;}}\\f0 \\'e9\\f1 \\'e9{\\f0 \\'e9}\\'e9"
                          "\\plain \\'e9}")
            << u"éйéйé"_qs;
        QTest::newRow("document code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'b9}") << u"ą"_qs;
        // Neighbouring hex bytes have to be decoded together, since only D6 and D0 as a pair make
        // the character.
        QTest::newRow("double-byte code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0}") << u"中"_qs;
        QTest::newRow("nothing after the document") << QByteArray("{\\rtf1 a}garbage}") << u"a"_qs;
        // The half escape at the end is dropped, and the text read before it is still returned.
        QTest::newRow("cut short") << QByteArray("{\\rtf1 ab{\\b c\\'e") << u"abc"_qs;
    }
    void readsAnyRtf() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(rtf::toPlainText(rtf), expected);
    }

    void tellsRtfFromOtherText() {
        // A byte order mark, blanks and line ends before the opening brace do not hide the format.
        QVERIFY(rtf::isRtf("\xEF\xBB\xBF \r\n{\\rtf1}"));
        QVERIFY(!rtf::isRtf("2\r\nA|B|"));
        QVERIFY(!rtf::isRtf(""));
    }
};

QTEST_GUILESS_MAIN(RtfTest)
#include "tst_Rtf.moc"
