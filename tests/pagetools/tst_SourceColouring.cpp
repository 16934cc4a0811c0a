#include "app/Window.h"
#include "app/WindowRegistry.h"
#include "pagetools/Frmhtml.h"
#include "pagetools/SourceColouring.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace velmora;
using namespace velmora::pagetools;

using namespace Qt::StringLiterals;

namespace {

char colourLetter(const QTextCharFormat& format) {
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return '.';
    const QRgb colour = format.foreground().color().rgb();
    return colour == TagColour      ? 'r'
           : colour == BraceColour  ? 'c'
           : colour == ScriptColour ? 'g'
                                    : '?';
}

// The coloured pieces of the box as "start+length:colour", read from the formats its lines
// are drawn with; line ends carry no colour.
QStringList colouredPieces(const QTextDocument* document) {
    QByteArray letters;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QByteArray line(block.length() - 1, '.');
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            line.replace(range.start, range.length,
                         QByteArray(range.length, colourLetter(range.format)));
        letters += line;
        if (block.next().isValid())
            letters += '.';
    }
    QStringList pieces;
    for (qsizetype start = 0; start < letters.size();) {
        qsizetype end = start;
        while (end < letters.size() && letters[end] == letters[start])
            ++end;
        if (letters[start] != '.') {
            const QString name = letters[start] == 'r'   ? u"red"_s
                                 : letters[start] == 'c' ? u"cyan"_s
                                 : letters[start] == 'g' ? u"green"_s
                                                         : u"other"_s;
            pieces << u"%1+%2:%3"_s.arg(start).arg(end - start).arg(name);
        }
        start = end;
    }
    return pieces;
}

// Whether some pixel of the image is near the colour.
bool drawnIn(const QImage& drawn, int r, int g, int b) {
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (qAbs(c.red() - r) < 60 && qAbs(c.green() - g) < 60 && qAbs(c.blue() - b) < 60)
                return true;
        }
    return false;
}

} // namespace

class SourceColouringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void passesColourTheBox_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("bold x") << QStringLiteral("<b>x</b>")
                                << QStringList{u"0+3:red"_s, u"4+4:red"_s};
        // The brace pass comes later, so the braces show cyan inside the red tag.
        QTest::newRow("brace inside a tag")
            << QStringLiteral("<p style={a}>t</p>")
            << QStringList{u"0+9:red"_s, u"9+3:cyan"_s, u"12+1:red"_s, u"14+4:red"_s};
        // Green from "<script>" up to the "<" of "</script>", the rest of the closing tag red.
        QTest::newRow("lower-case script") << QStringLiteral("<script>f(1)</script>x")
                                           << QStringList{u"0+13:green"_s, u"13+8:red"_s};
        QTest::newRow("upper-case SCRIPT is no script block")
            << QStringLiteral("<SCRIPT>f()</SCRIPT>") << QStringList{u"0+8:red"_s, u"11+9:red"_s};
        QTest::newRow("script with attributes is no script block")
            << QStringLiteral("<script src=a>x</script>")
            << QStringList{u"0+14:red"_s, u"15+9:red"_s};
        // The first ">" after "<" ends the tag; nothing nests.
        QTest::newRow("first closing ends")
            << QStringLiteral("<a<b>c>") << QStringList{u"0+5:red"_s};
        QTest::newRow("unclosed <")
            << QStringLiteral("a<b>c<d e") << QStringList{u"1+3:red"_s, u"5+4:red"_s};
        QTest::newRow("unclosed {")
            << QStringLiteral("<i>{x</i>") << QStringList{u"0+3:red"_s, u"3+6:cyan"_s};
        QTest::newRow("unclosed script")
            << QStringLiteral("<script>var a;") << QStringList{u"0+14:green"_s};
        // Positions count a CR LF as the box does: one line end.
        QTest::newRow("CR LF") << QStringLiteral("<a>\r\n<b>\r<c>")
                               << QStringList{u"0+3:red"_s, u"4+3:red"_s, u"8+3:red"_s};
        QTest::newRow("a tag over lines")
            << QStringLiteral("<a\nb>") << QStringList{u"0+2:red"_s, u"3+2:red"_s};
        QTest::newRow("no markup") << QStringLiteral("текст") << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void passesColourTheBox() {
        QFETCH(QString, markup);
        QFETCH(QStringList, pieces);
        test::TestEnvironment env;
        auto* window = registry().show<Frmhtml>();
        // Something of an earlier page is replaced whole.
        window->showSource(QStringLiteral("<old>{page}"));
        window->showSource(markup);
        QPlainTextEdit* box = window->textBox();
        QCOMPARE(box->toPlainText(), boxText(markup));
        // The colours stay once the box has laid its text out and drawn it.
        box->document()->pageCount();
        const QImage drawn = box->viewport()->grab().toImage();
        QCOMPARE(colouredPieces(box->document()), pieces);
        // And they are what the box draws.
        QCOMPARE(drawnIn(drawn, 255, 0, 0), pieces.join(u' ').contains(u"red"_s));
        QCOMPARE(drawnIn(drawn, 0, 255, 0), pieces.join(u' ').contains(u"green"_s));
        QCOMPARE(box->textCursor().position(), 0);
        QVERIFY(!box->textCursor().hasSelection());
    }

    void linesComingIntoViewAreColoured() {
        // Far more lines than the box shows; the script block is on the last one.
        QString markup;
        for (int i = 0; i < 2000; ++i)
            markup += u"строка %1 {x}\n"_s.arg(i);
        const qsizetype script = markup.size();
        markup += u"<script>var a;</script>"_s;
        test::TestEnvironment env;
        auto* window = registry().show<Frmhtml>();
        window->showSource(markup);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QPlainTextEdit* box = window->textBox();
        const QString firstBrace = u"%1+3:cyan"_s.arg(markup.indexOf(u'{'));
        QVERIFY(colouredPieces(box->document()).contains(firstBrace));
        QVERIFY(!drawnIn(box->viewport()->grab().toImage(), 0, 255, 0));

        // The keys of a text box reach the end; what comes into view is coloured as it is drawn.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(box->textCursor().position(), markup.size());
        QVERIFY(drawnIn(box->viewport()->grab().toImage(), 0, 255, 0));
        const QStringList pieces = colouredPieces(box->document());
        QVERIFY(pieces.contains(u"%1+15:green"_s.arg(script)));
        QVERIFY(pieces.contains(u"%1+3:cyan"_s.arg(markup.lastIndexOf(u'{'))));
        QVERIFY(pieces.contains(firstBrace));

        // A new text is coloured afresh, from its own start.
        window->showSource(u"<i>{y}</i>"_s);
        box->viewport()->grab();
        QCOMPARE(colouredPieces(box->document()),
                 (QStringList{u"0+3:red"_s, u"3+3:cyan"_s, u"6+4:red"_s}));
    }

    void laterPassesOverEarlierOnes() {
        // The rule alone: every range of each pass, in order; a brace inside a script block is
        // cyan under the green.
        const QString text = QStringLiteral("<script>if(a){b}</script>{c}");
        const QList<ColourRange> expected = {
            {0, 8, TagColour},    {16, 9, TagColour},    {13, 3, BraceColour},
            {25, 3, BraceColour}, {0, 17, ScriptColour},
        };
        QCOMPARE(sourceColourRanges(text), expected);
        QCOMPARE(colourPasses(text.size(), expected),
                 QByteArray(17, '\3') + QByteArray(8, '\1') + QByteArray(3, '\2'));
    }

    void opensAtItsPlaceInsideTheScreen() {
        test::TestEnvironment env;
        auto* window = registry().show<Frmhtml>();
        QCOMPARE(window->windowTitle(), QStringLiteral("HTML code"));
        QCOMPARE(window->size(), QSize(4620 / 15, 3150 / 15));
        const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(visible.contains(window->geometry()));
        if (visible.contains(QRect(13890 / 15, 5235 / 15, 308, 210)))
            QCOMPARE(window->geometry().topLeft(), QPoint(13890 / 15, 5235 / 15));

        // Beyond the right and bottom edges, and too large, it is pulled in.
        const QRect screen(0, 0, 800, 600);
        QCOMPARE(placeInside(QRect(926, 349, 308, 210), QMargins(), screen),
                 QRect(492, 349, 308, 210));
        QCOMPARE(placeInside(QRect(700, 500, 308, 210), QMargins(), screen),
                 QRect(492, 390, 308, 210));
        QCOMPARE(placeInside(QRect(-50, -20, 308, 210), QMargins(), screen), QRect(0, 0, 308, 210));
        QCOMPARE(placeInside(QRect(100, 100, 1000, 700), QMargins(), screen),
                 QRect(0, 0, 800, 600));
        QCOMPARE(placeInside(QRect(10, 20, 308, 210), QMargins(), QRect(100, 30, 800, 600)),
                 QRect(100, 30, 308, 210));
    }
};

QTEST_MAIN(SourceColouringTest)
#include "tst_SourceColouring.moc"
