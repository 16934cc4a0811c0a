#pragma once

#include <QByteArrayView>
#include <QString>

namespace velmora::rtf {

// Whether the bytes are an RTF document: "{\rtf" after any blanks.
bool isRtf(QByteArrayView bytes);

// The plain text of an RTF document, as a rich-text control shows it: characters in the code
// page of their font (\fcharset, \cpg) or of the document (\ansicpg), \'hh and \uN (with \ucN
// fallbacks skipped), raw double-byte characters whatever their second byte, \par, \line and
// the ends of table rows as CR LF, \tab and the ends of table cells as a tab, escaped braces
// and backslashes. Ignorable destinations {\* ...}, the font, colour and style tables, \info,
// pictures, index entries, annotations and other non-text destinations are left out. A damaged
// document gives what can be read of it.
QString toPlainText(QByteArrayView rtf);

} // namespace velmora::rtf
