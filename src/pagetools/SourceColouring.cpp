/*
 * Prepares HTML markup for the source window and works out its colours. boxText comes first, since
 * the ranges are positions in its result; sourceColourRanges lists them pass by pass, and
 * colourPasses flattens them into one pass number per character. Later ranges overwrite earlier
 * ones, so the order of the list matters.
 */
#include "pagetools/SourceColouring.h"

#include <algorithm>

namespace velmora::pagetools {

namespace {

struct Pass {
    QStringView opening;
    QStringView closing;
    QRgb colour;
};

void colourPass(QStringView text, const Pass& pass, QList<ColourRange>& ranges) {
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype p = text.indexOf(pass.opening, from);
        if (p < 0)
            return;
        const qsizetype q = text.indexOf(pass.closing, p);
        if (q < 0) {
            ranges.append({p, text.size() - p, pass.colour});
            return;
        }
        // For "<script>x</script>" the script pass finds p = 0 and q = 9, which gives length 10,
        // up to and including the "<" of the closing text.
        ranges.append({p, q - p + 1, pass.colour});
        // q lies beyond p, as no opening text begins with its closing text, so each round moves on
        // and the loop ends.
        from = q;
    }
}

int passOf(QRgb colour) {
    if (colour == TagColour)
        return 1;
    if (colour == BraceColour)
        return 2;
    return 3;
}

} // namespace

QString boxText(const QString& markup) {
    // Most pages hold none of these: the text stays as it is, shared.
    const auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
    };
    if (std::none_of(markup.cbegin(), markup.cend(), special))
        return markup;
    QString text;
    text.reserve(markup.size());
    const qsizetype n = markup.size();
    const QChar* c = markup.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = c[i].unicode();
        switch (ch) {
        case u'\r':
            // CR LF is one line end: "a\r\nb" becomes three characters, not four.
            if (i + 1 < n && c[i + 1] == u'\n')
                ++i;
            text.append(u'\n');
            break;
        case 0x2029: // paragraph separator
        case 0xFDD0: // the document's frame marks
        case 0xFDD1:
            text.append(u'\n');
            break;
        default:
            text.append(c[i]);
        }
    }
    return text;
}

QList<ColourRange> sourceColourRanges(QStringView text) {
    static constexpr Pass passes[] = {
        {u"<", u">", TagColour},
        {u"{", u"}", BraceColour},
        {u"<script>", u"</script>", ScriptColour},
    };
    QList<ColourRange> ranges;
    for (const Pass& pass : passes)
        colourPass(text, pass, ranges);
    return ranges;
}

QByteArray colourPasses(qsizetype textLength, const QList<ColourRange>& ranges) {
    QByteArray passes(textLength, '\0');
    for (const ColourRange& range : ranges) {
        // Both ends are clamped to the text, so a range that reaches past it cannot write outside
        // the array.
        const qsizetype start = qBound<qsizetype>(0, range.start, textLength);
        const qsizetype end = qBound<qsizetype>(start, range.start + range.length, textLength);
        std::fill(passes.begin() + start, passes.begin() + end, char(passOf(range.colour)));
    }
    return passes;
}

} // namespace velmora::pagetools
