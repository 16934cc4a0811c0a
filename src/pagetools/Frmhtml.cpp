#include "pagetools/Frmhtml.h"

#include "app/Twips.h"
#include "pagetools/SourceColouring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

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

    Text1 = new QTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAcceptRichText(false);
    Text1->setLineWrapMode(QTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setUndoRedoEnabled(false);
    // The box fills the window at its first size and stays so.
    Text1->setGeometry(0, 0, twips::toPixels(ClientWidth), twips::toPixels(ClientHeight));
}

void Frmhtml::showSource(const QString& markup) {
    const QString text = boxText(markup);
    const QList<ColourRange> ranges = sourceColourRanges(text);
    const QList<ColourRun> runs = colourRuns(text.size(), ranges);

    QTextDocument* document = Text1->document();
    document->clear();
    QTextCharFormat formats[4];
    formats[1].setForeground(QColor(TagColour));
    formats[2].setForeground(QColor(BraceColour));
    formats[3].setForeground(QColor(ScriptColour));
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const ColourRun& run : runs)
        cursor.insertText(text.mid(run.start, run.length), formats[run.pass]);
    cursor.endEditBlock();

    QTextCursor selection(document);
    if (!ranges.isEmpty()) {
        const ColourRange& last = ranges.last();
        selection.setPosition(int(last.start));
        selection.setPosition(int(last.start + last.length), QTextCursor::KeepAnchor);
    }
    Text1->setTextCursor(selection);
}

} // namespace velmora::pagetools
