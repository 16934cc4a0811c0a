#pragma once

#include <QString>
#include <QStringView>

// Text inside HTML, as the bookmark files hold it.
namespace velmora::html {

// Character references decoded once: the numeric ones ("&#39;", "&#x41;"), those of the
// characters HTML escapes ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;") and the usual
// typographic ones ("&nbsp;", "&mdash;", "&laquo;", ...); anything else stays as it is.
QString decodeEntities(QStringView text);

// The text a browser shows for an element's content: references decoded, every run of HTML
// white space one space, none at either end.
QString plainText(QStringView text);

// Every run of HTML white space one space, none at either end.
QString collapseSpace(QStringView text);

// The text escaped for an element's content or a quoted attribute: & < > " '.
QString escape(QStringView text);

} // namespace velmora::html
