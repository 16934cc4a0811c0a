#pragma once

#include <QByteArrayView>
#include <QString>

namespace velmora::rtf {

// Whether the bytes are an RTF document: "{\rtf" after any blanks.
bool isRtf(QByteArrayView bytes);

// The plain text of an RTF document, as a rich-text control shows it: characters in the code
// page of their font (\fcharset) or of the document (\ansicpg), \'hh and \uN (with \ucN
// fallbacks skipped), \par and \line as CR LF, \tab as a tab, escaped braces and backslashes.
// Ignorable destinations {\* ...}, the font, colour and style tables, \info, pictures and
// other non-text destinations are left out. A damaged document gives what can be read of it.
QString toPlainText(QByteArrayView rtf);

} // namespace velmora::rtf
