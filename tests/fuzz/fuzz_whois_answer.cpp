// The WHOIS answer decoder: however an answer is cut into pieces, the text shown is the same,
// and it is the answer read as UTF-8 when the bytes are valid UTF-8, as Windows-1251
// otherwise, with one line end per line and never more characters than bytes. The answer box
// fed with the same pieces (and their replacements) shows that text with its long lines
// broken: the same as the whole text broken at once, no line longer than MaxShownLine.
#include "nettools/whois/WhoisText.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

using velmora::whois::AnswerDecoder;
using velmora::whois::MaxShownLine;
using velmora::whois::ShownLines;

namespace {

// UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = p[i];
        int length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

QString lineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString expected(const QByteArray& bytes) {
    if (isValidUtf8(bytes)) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return lineEnds(utf8.decode(bytes));
    }
    QStringDecoder cp1251("windows-1251");
    return lineEnds(cp1251.decode(bytes));
}

QString decodePieces(const QByteArray& bytes, qsizetype first, qsizetype second,
                     QString* box = nullptr) {
    AnswerDecoder decoder;
    QString text;
    ShownLines lines;
    const auto apply = [&](const AnswerDecoder::Text& part) {
        if (part.keep < 0 || part.keep > text.size())
            std::abort();
        text.truncate(part.keep);
        text += part.text;
        if (box == nullptr)
            return;
        if (part.keep < lines.length()) {
            box->truncate(lines.cut(part.keep));
            lines.setColumn(box->size() - (box->lastIndexOf(u'\n') + 1));
        }
        *box += lines.append(part.text);
    };
    apply(decoder.decode(QByteArrayView(bytes).first(first)));
    apply(decoder.decode(QByteArrayView(bytes).sliced(first, second - first)));
    apply(decoder.decode(QByteArrayView(bytes).sliced(second)));
    apply(decoder.finish());
    if (decoder.length() != text.size())
        std::abort();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    // The first two bytes choose where the answer is cut.
    qsizetype first = bytes.isEmpty() ? 0 : data[0] % (bytes.size() + 1);
    qsizetype second = bytes.isEmpty() ? 0 : data[1] % (bytes.size() + 1);
    if (first > second)
        std::swap(first, second);

    const QString whole = decodePieces(bytes, bytes.size(), bytes.size());
    QString box;
    if (decodePieces(bytes, first, second, &box) != whole)
        std::abort();
    ShownLines atOnce;
    if (box != atOnce.append(whole))
        std::abort();
    for (const QStringView line : QStringView(box).tokenize(u'\n'))
        if (line.size() > MaxShownLine)
            std::abort();
    if (whole != expected(bytes))
        std::abort();
    if (whole.size() > bytes.size() || whole.contains(u'\r'))
        std::abort();
    return 0;
}
