#include "pagetools/Frmhtml.h"

#include "app/Twips.h"
#include "pagetools/SourceColouring.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>

namespace velmora::pagetools {

namespace {

// The client area's stored place and size.
constexpr int StoredLeft = 13890;
constexpr int StoredTop = 5235;
constexpr int ClientWidth = 4620;
constexpr int ClientHeight = 3150;

} // namespace

SourceBox::SourceBox(QWidget* parent)
    : QPlainTextEdit(parent) {
    formats_[1].setForeground(QColor(TagColour));
    formats_[2].setForeground(QColor(BraceColour));
    formats_[3].setForeground(QColor(ScriptColour));
}

void SourceBox::setSource(const QString& text, QByteArray passes) {
    passes_ = std::move(passes);
    setPlainText(text);
}

void SourceBox::paintEvent(QPaintEvent* event) {
    colourLinesInView();
    QPlainTextEdit::paintEvent(event);
}

void SourceBox::colourLinesInView() {
    // A line is coloured once, the first time it is in view; the new text of setPlainText
    // comes in lines not yet coloured.
    constexpr int Coloured = 1;
    const QPointF offset = contentOffset();
    const qreal bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(offset).top() > bottom)
            break;
        if (block.userState() == Coloured)
            continue;
        block.setUserState(Coloured);
        const qsizetype start = block.position();
        const qsizetype length =
            std::min<qsizetype>(block.length() - 1, passes_.size() - start); // no line end
        QList<QTextLayout::FormatRange> lineFormats;
        for (qsizetype i = 0; i < length;) {
            const char pass = passes_[start + i];
            qsizetype end = i + 1;
            while (end < length && passes_[start + end] == pass)
                ++end;
            if (pass > 0 && pass < char(formats_.size()))
                lineFormats.append({int(i), int(end - i), formats_[size_t(pass)]});
            i = end;
        }
        if (!lineFormats.isEmpty())
            block.layout()->setFormats(lineFormats);
    }
}

Frmhtml::Frmhtml() {
    setWindowTitle(QStringLiteral("HTML code"));
    // Window moves it inside the screen when it is first shown.
    setGeometry(twips::rect(StoredLeft, StoredTop, ClientWidth, ClientHeight));

    // The box fills the window at its first size and stays so.
    Text1 =
        twips::control<SourceBox>(this, QStringLiteral("Text1"), 0, 0, ClientWidth, ClientHeight);
    // A viewer: the colours belong to the text as the page gave it.
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Text1->setUndoRedoEnabled(false);
}

void Frmhtml::showSource(const QString& markup) {
    const QString text = boxText(markup);
    Text1->setSource(text, colourPasses(text.size(), sourceColourRanges(text)));
    // The box opens at the start of the text. Leaving the selection on the last range
    // coloured would scroll there before the user has seen the start.
    Text1->moveCursor(QTextCursor::Start);
}

} // namespace velmora::pagetools
