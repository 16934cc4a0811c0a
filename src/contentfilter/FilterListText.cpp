/*
 * Looks up a named field in the comment lines at the top of a filter list and turns it into a
 * title or a refresh time in hours. Both public functions go through headerValue, which walks the
 * trimmed lines with eachLine and gives an empty string when the field is absent.
 */
#include "contentfilter/FilterListText.h"

#include <QRegularExpression>
#include <algorithm>

namespace velmora::contentfilter {

namespace {

// The header is at the top: a list's first lines are all that is read for it.
constexpr qsizetype HeaderBytes = 8192;

QByteArrayView withoutBom(QByteArrayView text) {
    return text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text;
}

QByteArrayView trimmed(QByteArrayView line) {
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
        line = line.sliced(1);
    // Lines are split at '\n' alone, so the '\r' of a Windows line end is still there to be cut.
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.chop(1);
    return line;
}

// Calls `take` for each line, until it returns false.
template <typename Take> void eachLine(QByteArrayView text, Take take) {
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        const QByteArrayView line = end < 0 ? text : text.first(end);
        if (!take(trimmed(line)))
            return;
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
    }
}

QString headerValue(QByteArrayView text, QByteArrayView field) {
    QString value;
    eachLine(withoutBom(text).first(std::min(withoutBom(text).size(), HeaderBytes)),
             [&](QByteArrayView line) {
                 if (line.isEmpty() || line.front() == '[')
                     return true;
                 // A line that is not blank and opens with neither '[' nor '!' is taken for a
                 // filter, so the header ends there.
                 if (line.front() != '!')
                     return false;
                 line = trimmed(line.sliced(1));
                 // The size test comes first so that line[field.size()] exists; the colon must
                 // follow at once, so "Titles: x" does not answer for "Title".
                 if (line.size() > field.size() &&
                     line.first(field.size()).compare(field, Qt::CaseInsensitive) == 0 &&
                     line[field.size()] == ':') {
                     value = QString::fromUtf8(trimmed(line.sliced(field.size() + 1)));
                     return false;
                 }
                 return true;
             });
    return value;
}

} // namespace

int listExpiryHours(QByteArrayView text) {
    static const QRegularExpression expires(
        QStringLiteral("^(\\d{1,4})\\s*(day|days|hour|hours|d|h)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = expires.match(headerValue(text, "Expires"));
    if (!match.hasMatch())
        return DefaultExpiryHours;
    // At most four digits are captured, so the product fits an int: 9999 days is 239976 hours,
    // which the clamp brings down to 720, while "0 hours" becomes 1.
    const int count = match.captured(1).toInt();
    const bool days = match.captured(2).startsWith(u'd', Qt::CaseInsensitive);
    return std::clamp(days ? count * 24 : count, 1, 30 * 24);
}

QString listTitle(QByteArrayView text) {
    return headerValue(text, "Title");
}

} // namespace velmora::contentfilter
