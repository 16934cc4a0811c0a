/*
 * Turns the favorites list into its stored text and back, and interprets single entries and typed
 * answers. buildText writes the entries as they are, so each must have been through mendEntry, or
 * a bar inside it would split it when parseText reads the list. The functions share no state
 * beyond the separators.
 */
#include "history/FavoritesText.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace velmora::favorites {

namespace {

constexpr QStringView LineBreak = u"\r\n";
constexpr QChar Bar = u'|';

// A whole number from 0 up written in decimal digits only; nothing when the text is not one
// or does not fit.
std::optional<qsizetype> wholeNumber(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    qsizetype value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Goes on only while value * 10 + 9 fits, so the next step cannot overflow. The last few
        // numbers below the type's maximum are refused along with the larger ones.
        if (value > (std::numeric_limits<qsizetype>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool isAllDigits(QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString mendEntry(QStringView entry) {
    QString mended;
    mended.reserve(entry.size());
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (c == Bar) {
            mended.append(u'\u00A6');
        } else if (c == u'\r') {
            // CR LF is one break and gives one space: "a\r\nb" becomes "a b".
            if (i + 1 < entry.size() && entry[i + 1] == u'\n')
                ++i;
            mended.append(u' ');
        } else if (c == u'\n' || c == u'\u2028' || c == u'\u2029') {
            mended.append(u' ');
        } else {
            mended.append(c);
        }
    }
    return mended;
}

QString buildText(const QStringList& entries) {
    // Room for the count, at most 19 digits, and CR LF; each entry then adds one for its bar.
    qsizetype size = 24;
    for (const QString& entry : entries)
        size += entry.size() + 1;
    QString text;
    text.reserve(size);
    text.append(QString::number(entries.size()));
    text.append(LineBreak);
    for (const QString& entry : entries) {
        text.append(entry);
        text.append(Bar);
    }
    return text;
}

ParsedText parseText(QStringView text) {
    ParsedText parsed;
    qsizetype lineEnd = text.indexOf(u'\n');
    if (lineEnd < 0) {
        parsed.error = QStringLiteral("В файле избранного нет строки с числом записей.");
        return parsed;
    }
    // The first line may end in LF alone as well as in CR LF.
    const qsizetype countEnd = lineEnd > 0 && text[lineEnd - 1] == u'\r' ? lineEnd - 1 : lineEnd;
    const std::optional<qsizetype> count = wholeNumber(text.first(countEnd).trimmed());
    if (!count) {
        parsed.error = QStringLiteral("Первая строка файла избранного должна быть числом записей, "
                                      "а в ней стоит «%1».")
                           .arg(text.first(countEnd).left(40));
        return parsed;
    }
    QStringView rest = text.sliced(lineEnd + 1);
    if (rest.endsWith(LineBreak))
        rest.chop(LineBreak.size());
    else if (rest.endsWith(u'\n'))
        rest.chop(1);
    // However large the count, there are no more entries than pieces between the bars.
    const qsizetype entries = std::min(*count, rest.count(Bar) + 1);
    // For "5", CR LF, "A|B|" this is min(5, 3) = 3, the third entry being the empty piece after
    // the last bar; a count of 2 stops before that piece.
    parsed.entries.reserve(entries);
    qsizetype start = 0;
    while (parsed.entries.size() < entries) {
        const qsizetype bar = rest.indexOf(Bar, start);
        parsed.entries.append(
            (bar < 0 ? rest.sliced(start) : rest.sliced(start, bar - start)).toString());
        if (bar < 0)
            break;
        start = bar + 1;
    }
    return parsed;
}

// Taking the last separator lets a name hold " - " itself: "A - B - c" gives "c".
QString addressOf(const QString& entry) {
    const qsizetype separator = entry.lastIndexOf(NameSeparator);
    if (separator < 0)
        return entry.trimmed();
    return entry.sliced(separator + NameSeparator.size()).trimmed();
}

DeleteChoice deleteChoice(const QString& answer, qsizetype count) {
    const QString number = answer.trimmed();
    if (number.isEmpty())
        return {};
    if (!isAllDigits(number))
        return {DeleteChoice::Kind::WrongNumber};
    const std::optional<qsizetype> position = wholeNumber(number);
    // An empty optional never equals 0, so a number too large to hold falls through to the next
    // test. With 3 entries, "0" and "00" remove nothing, "3" removes index 2 and "4" is a wrong
    // number.
    if (position == 0)
        return {};
    if (!position || *position > count)
        return {DeleteChoice::Kind::WrongNumber};
    return {DeleteChoice::Kind::Remove, *position - 1};
}

} // namespace velmora::favorites
