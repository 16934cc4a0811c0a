#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora::contentfilter {

// What a list's header tells of it.

// How long a copy stays fresh, from "! Expires: 4 days" or "! Expires: 12 hours" in the
// header; 4 days when the list says nothing, and never less than an hour or more than a month.
int listExpiryHours(QByteArrayView text);

// The list's "! Title:", empty when it has none.
QString listTitle(QByteArrayView text);

inline constexpr int DefaultExpiryHours = 4 * 24;

} // namespace velmora::contentfilter
