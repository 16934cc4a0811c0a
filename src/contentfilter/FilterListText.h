#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora::contentfilter {

// What a list's text tells of itself: the rules every stored copy must pass, and its header.

// Empty when `text` is a filter list; otherwise why it is not, in words for the window (an
// HTML page, a binary file, no rule at all...).
QString filterListProblem(QByteArrayView text);

// How long a copy stays fresh, from "! Expires: 4 days" or "! Expires: 12 hours" in the
// header; 4 days when the list says nothing, and never less than an hour or more than a month.
int listExpiryHours(QByteArrayView text);

// The list's "! Title:", empty when it has none.
QString listTitle(QByteArrayView text);

inline constexpr int DefaultExpiryHours = 4 * 24;

} // namespace velmora::contentfilter
