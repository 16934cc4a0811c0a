// The three colouring passes over any markup: every range starts with its opening text and
// ends on the first character of its closing text (or at the end), the ranges of one pass
// follow each other, and the runs cut the text whole.
#include "pagetools/SourceColouring.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace velmora::pagetools;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

QStringView openingOf(QRgb colour) {
    return colour == TagColour ? u"<" : colour == BraceColour ? u"{" : u"<script>";
}

QStringView closingOf(QRgb colour) {
    return colour == TagColour ? u">" : colour == BraceColour ? u"}" : u"</script>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString markup =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = boxText(markup);
    check(text.size() <= markup.size());
    check(!text.contains(u'\r'));

    const QList<ColourRange> ranges = sourceColourRanges(text);
    QRgb pass = TagColour;
    qsizetype from = 0;
    for (const ColourRange& range : ranges) {
        if (range.colour != pass) {
            check(range.colour == (pass == TagColour ? BraceColour : ScriptColour) ||
                  (pass == TagColour && range.colour == ScriptColour));
            pass = range.colour;
            from = 0;
        }
        const QStringView opening = openingOf(range.colour);
        const QStringView closing = closingOf(range.colour);
        check(range.start >= from && range.length > 0);
        check(range.start + range.length <= text.size());
        check(QStringView(text).mid(range.start).startsWith(opening));
        // No earlier opening between the search start and this range.
        check(text.indexOf(opening, from) == range.start);
        const qsizetype end = range.start + range.length;
        const qsizetype closingAt = text.indexOf(closing, range.start);
        if (closingAt < 0)
            check(end == text.size());
        else
            check(end == closingAt + 1);
        from = end - 1;
    }

    const QByteArray passes = colourPasses(text.size(), ranges);
    check(passes.size() == text.size());
    for (const char each : passes)
        check(each >= 0 && each <= 3);
    return 0;
}
