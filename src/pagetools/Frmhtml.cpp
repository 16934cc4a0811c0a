#include "pagetools/Frmhtml.h"

#include "app/Twips.h"
#include "pagetools/SourceColouring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace velmora::pagetools {

namespace {

// The client area's stored place and size.
constexpr int StoredLeft = 13890;
constexpr int StoredTop = 5235;
constexpr int ClientWidth = 4620;
constexpr int ClientHeight = 3150;

} // namespace

QRect keepInside(const QRect& wanted, const QRect& visible) {
    QRect placed = wanted;
    placed.setWidth(std::min(placed.width(), visible.width()));
    placed.setHeight(std::min(placed.height(), visible.height()));
    if (placed.right() > visible.right())
        placed.moveRight(visible.right());
    if (placed.bottom() > visible.bottom())
        placed.moveBottom(visible.bottom());
    if (placed.left() < visible.left())
        placed.moveLeft(visible.left());
    if (placed.top() < visible.top())
        placed.moveTop(visible.top());
    return placed;
}

Frmhtml::Frmhtml() {
    setWindowTitle(QStringLiteral("HTML code"));
    QRect place = twips::rect(StoredLeft, StoredTop, ClientWidth, ClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        place = keepInside(place, screen->availableGeometry());
    setGeometry(place);

    // The box fills the window at its first size and stays so.
    Text1 =
        twips::control<QTextEdit>(this, QStringLiteral("Text1"), 0, 0, ClientWidth, ClientHeight);
    Text1->setAcceptRichText(false);
    // A viewer: the colours belong to the text as the page gave it.
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setLineWrapMode(QTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setUndoRedoEnabled(false);
}

void Frmhtml::showSource(const QString& markup) {
    const QString text = boxText(markup);
    const QList<ColourRange> ranges = sourceColourRanges(text);
    const QList<ColourRun> runs = colourRuns(text.size(), ranges);
    Text1->setPlainText(text);

    // The colours go to each line's layout, as a highlighter's do: colouring a document of
    // megabytes character range by character range would take seconds, this takes as long
    // as setting the text.
    QTextCharFormat formats[4];
    formats[1].setForeground(QColor(TagColour));
    formats[2].setForeground(QColor(BraceColour));
    formats[3].setForeground(QColor(ScriptColour));
    QTextDocument* document = Text1->document();
    // One edit: the box lays its text out again once, not after every line.
    QTextCursor edit(document);
    edit.beginEditBlock();
    auto run = runs.cbegin();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const qsizetype start = block.position();
        const qsizetype end = start + block.length() - 1; // without the line end
        while (run != runs.cend() && run->start + run->length <= start)
            ++run;
        QList<QTextLayout::FormatRange> lineFormats;
        for (auto piece = run; piece != runs.cend() && piece->start < end; ++piece) {
            if (piece->pass == 0)
                continue;
            const qsizetype from = std::max(piece->start, start);
            const qsizetype to = std::min(piece->start + piece->length, end);
            lineFormats.append({int(from - start), int(to - from), formats[piece->pass]});
        }
        if (!lineFormats.isEmpty())
            block.layout()->setFormats(lineFormats);
    }
    edit.endEditBlock();

    // The box opens at the start of the text. Leaving the selection on the last range
    // coloured would scroll there, and laying out megabytes of text up to it freezes the window.
    Text1->moveCursor(QTextCursor::Start);
}

} // namespace velmora::pagetools
