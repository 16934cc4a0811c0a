#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringView>

// The colours of the HTML source window: tags, brace blocks and script blocks.
namespace velmora::pagetools {

// One coloured range of the text, 0-based.
struct ColourRange {
    qsizetype start = 0;
    qsizetype length = 0;
    QRgb colour = 0;

    bool operator==(const ColourRange&) const = default;
};

inline constexpr QRgb TagColour = qRgb(255, 0, 0);
inline constexpr QRgb BraceColour = qRgb(0, 255, 255);
inline constexpr QRgb ScriptColour = qRgb(0, 255, 0);

// The text as the source window's box holds it: every line end (CR LF, CR, LF, a paragraph
// separator) is one line feed, so positions in it are the box's own character positions.
QString boxText(const QString& markup);

// The ranges of the three passes, in the order they are coloured: "<" to ">" red, "{" to "}"
// cyan, "<script>" to "</script>" green. A range runs from the first character of its opening
// text through the first character of the first closing text at or after it; the next search
// starts there. An opening text without a closing one colours to the end and ends its pass.
// Searches are exact and case-sensitive.
QList<ColourRange> sourceColourRanges(QStringView text);

// The pass of every character of the text, a later pass over an earlier one: 0 for the box's
// default colour, 1 to 3 for the passes in their order.
QByteArray colourPasses(qsizetype textLength, const QList<ColourRange>& ranges);

} // namespace velmora::pagetools
