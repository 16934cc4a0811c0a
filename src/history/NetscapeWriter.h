#pragma once

#include <QByteArray>
#include <QStringList>

namespace velmora::bookmarks {

// The favorites ("name - address" each) as a Netscape bookmark file in UTF-8, the file that
// every browser imports: one list of <A HREF> links, names and addresses escaped as HTML.
QByteArray writeNetscape(const QStringList& entries);

} // namespace velmora::bookmarks
