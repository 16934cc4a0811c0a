#include "history/RtfWriter.h"

#include "history/Windows1251.h"

#include <array>
#include <cstring>

namespace velmora::rtf {

namespace {

constexpr char Header[] = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
                          "{\\fonttbl{\\f0\\fnil\\fcharset204 MS Sans Serif;}}\r\n"
                          "\\viewkind4\\uc1\\pard\\f0\\fs17 ";
constexpr char ParagraphEnd[] = "\\par\r\n";
constexpr char Footer[] = "}\r\n";

// The longest form of one UTF-16 unit: \u-32768?
constexpr qsizetype LongestEscape = 9;

// The written form of every character below the end of the code page's table: the character
// itself, or \'hh for the other bytes of the code page. Length 0 marks the characters that need
// more (line breaks, tab, RTF's own characters, characters the code page lacks).
struct Forms {
    std::array<std::array<char, 4>, cp1251::detail::TableEnd> bytes{};
    std::array<unsigned char, cp1251::detail::TableEnd> length{};
};

constexpr Forms makeForms() {
    constexpr char digits[] = "0123456789abcdef";
    Forms forms;
    for (unsigned c = 0; c < cp1251::detail::TableEnd; ++c) {
        const auto byte = cp1251::toByte(static_cast<char16_t>(c));
        if (!byte || c == '\r' || c == '\n' || c == '\t' || c == '\\' || c == '{' || c == '}')
            continue;
        if (c >= 0x20 && c < 0x7F) {
            forms.bytes[c] = {static_cast<char>(c), 0, 0, 0};
            forms.length[c] = 1;
        } else {
            forms.bytes[c] = {'\\', '\'', digits[*byte >> 4], digits[*byte & 0x0F]};
            forms.length[c] = 4;
        }
    }
    return forms;
}

constexpr Forms Written = makeForms();

char* put(char* at, const char* text) {
    while (*text != '\0')
        *at++ = *text++;
    return at;
}

} // namespace

QByteArray fromPlainText(QStringView text) {
    const qsizetype size = text.size();
    QByteArray out(qsizetype(sizeof Header) + size * LongestEscape +
                       qsizetype(sizeof ParagraphEnd) + qsizetype(sizeof Footer),
                   Qt::Uninitialized);
    char* at = put(out.data(), Header);
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < cp1251::detail::TableEnd && Written.length[c] != 0) {
            // Four bytes are always copied; only the form's own length counts.
            std::memcpy(at, Written.bytes[c].data(), 4);
            at += Written.length[c];
            continue;
        }
        switch (c) {
        case u'\r':
            if (i + 1 < size && text[i + 1] == u'\n')
                ++i;
            at = put(at, ParagraphEnd);
            break;
        case u'\n':
            at = put(at, ParagraphEnd);
            break;
        case u'\t':
            at = put(at, "\\tab ");
            break;
        case u'\\':
        case u'{':
        case u'}':
            *at++ = '\\';
            *at++ = static_cast<char>(c);
            break;
        default:
            // \uN takes a signed 16-bit number; a character beyond the BMP is its two
            // surrogates, each written on its own.
            at = put(at, "\\u");
            at = put(at, QByteArray::number(static_cast<qint16>(c)).constData());
            *at++ = '?';
            break;
        }
    }
    at = put(at, ParagraphEnd);
    at = put(at, Footer);
    out.truncate(at - out.constData());
    return out;
}

} // namespace velmora::rtf
