#include "history/RtfWriter.h"

#include "history/Windows1251.h"

namespace velmora::rtf {

namespace {

constexpr char Header[] = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
                          "{\\fonttbl{\\f0\\fnil\\fcharset204 MS Sans Serif;}}\r\n"
                          "\\viewkind4\\uc1\\pard\\f0\\fs17 ";
constexpr char ParagraphEnd[] = "\\par\r\n";
constexpr char Footer[] = "}\r\n";

void appendHexEscape(QByteArray& out, unsigned char byte) {
    constexpr char digits[] = "0123456789abcdef";
    out.append("\\'");
    out.append(digits[byte >> 4]);
    out.append(digits[byte & 0x0F]);
}

} // namespace

QByteArray fromPlainText(QStringView text) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 2 + 256);
    out.append(Header);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\r':
            if (i + 1 < size && text[i + 1] == u'\n')
                ++i;
            out.append(ParagraphEnd);
            continue;
        case u'\n':
            out.append(ParagraphEnd);
            continue;
        case u'\t':
            out.append("\\tab ");
            continue;
        case u'\\':
        case u'{':
        case u'}':
            out.append('\\');
            out.append(static_cast<char>(c));
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out.append(static_cast<char>(c));
        } else if (const auto byte = cp1251::toByte(c)) {
            appendHexEscape(out, *byte);
        } else {
            // \uN takes a signed 16-bit number; a character beyond the BMP is its two
            // surrogates, each written on its own.
            out.append("\\u");
            out.append(QByteArray::number(static_cast<qint16>(c)));
            out.append('?');
        }
    }
    out.append(ParagraphEnd);
    out.append(Footer);
    return out;
}

} // namespace velmora::rtf
