#pragma once

#include <QByteArray>
#include <QStringView>

namespace velmora::rtf {

// The RTF document that the Windows rich-text control saves for a plain text: code page 1251,
// one Cyrillic font, Windows-1251 characters as \'hh, other characters as \uN with "?" for
// readers without Unicode, and \par for every line break. Every line, the last one too, ends
// with \par, so a reader gives the text back followed by one CR LF.
QByteArray fromPlainText(QStringView text);

} // namespace velmora::rtf
