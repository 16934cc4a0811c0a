/*
 * Decodes, tidies and escapes text for HTML bookmark files. decodeEntities copies the text and
 * lets decodeOne try each "&"; plainText puts collapseSpace in front of that. escape is the way
 * back: decodeEntities understands each reference it writes. Each call builds a new string and
 * keeps no state.
 */
#include "history/HtmlText.h"

namespace velmora::html {

namespace {

// The no-break space is not in this set, so it survives collapsing.
bool isHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Zero, surrogates and values beyond Unicode stand for no usable character and become U+FFFD.
void appendCodePoint(QString& out, char32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    out.append(QChar::fromUcs4(code));
}

// The reference starting at text[at] ("&..."): its length, or 0 when it is none.
qsizetype decodeOne(QStringView text, qsizetype at, QString& out) {
    const qsizetype semicolon = text.indexOf(u';', at + 1);
    // At most 11 characters may stand between "&" and ";", so a bare "&" is not paired with a
    // semicolon far along the text.
    if (semicolon < 0 || semicolon - at > 12)
        return 0;
    const QStringView name = text.sliced(at + 1, semicolon - at - 1);
    if (name.startsWith(u'#')) {
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const QStringView digits = name.sliced(hex ? 2 : 1);
        if (digits.isEmpty())
            return 0;
        char32_t code = 0;
        for (const QChar c : digits) {
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c.unicode() - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c.unicode() - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c.unicode() - u'A' + 10;
            if (digit < 0)
                return 0;
            // Capped one past the last code point, so a long number stays out of range instead of
            // wrapping round to a valid character: "&#9999999999;" gives U+FFFD.
            code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(digit), 0x110000);
        }
        appendCodePoint(out, code);
        return semicolon - at + 1;
    }
    static const struct {
        QStringView name;
        char16_t c;
    } named[] = {{u"amp", u'&'},        {u"lt", u'<'},          {u"gt", u'>'},
                 {u"quot", u'"'},       {u"apos", u'\''},       {u"nbsp", u'\u00A0'},
                 {u"mdash", u'\u2014'}, {u"ndash", u'\u2013'},  {u"laquo", u'\u00AB'},
                 {u"raquo", u'\u00BB'}, {u"hellip", u'\u2026'}, {u"copy", u'\u00A9'},
                 {u"reg", u'\u00AE'},   {u"trade", u'\u2122'},  {u"euro", u'\u20AC'},
                 {u"bull", u'\u2022'},  {u"middot", u'\u00B7'}, {u"times", u'\u00D7'}};
    // Names must match in letter case too: "&AMP;" is left as it stands.
    for (const auto& entity : named) {
        if (name == entity.name) {
            out.append(QChar(entity.c));
            return semicolon - at + 1;
        }
    }
    return 0;
}

} // namespace

QString decodeEntities(QStringView text) {
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'&') {
            // The whole reference is stepped over and its result is not scanned again, so
            // "&amp;lt;" gives "&lt;" and not "<". At length 0 nothing was appended, and the "&"
            // is copied below like any other character.
            if (const qsizetype length = decodeOne(text, i, out)) {
                i += length;
                continue;
            }
        }
        out.append(text[i++]);
    }
    return out;
}

QString collapseSpace(QStringView text) {
    QString out;
    out.reserve(text.size());
    // A space is only remembered here and written before the next visible character, which drops
    // the runs at both ends.
    bool space = false;
    for (const QChar c : text) {
        if (isHtmlSpace(c)) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out.append(u' ');
        space = false;
        out.append(c);
    }
    return out;
}

QString plainText(QStringView text) {
    // Spaces first: a reference may stand for a character that is not collapsed.
    return decodeEntities(collapseSpace(text));
}

QString escape(QStringView text) {
    QString out;
    out.reserve(text.size() + 16);
    // One pass over the input, so the "&" of a reference just written is not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out.append(u"&amp;");
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        case u'"':
            out.append(u"&quot;");
            break;
        case u'\'':
            out.append(u"&#39;");
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

} // namespace velmora::html
