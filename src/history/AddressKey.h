#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The part of an address by which the address box's suggestions tell two addresses apart:
// lower case, without its scheme ("http://") and without a leading "www.".
namespace velmora {

namespace addresskey {

inline bool isSchemeChar(char16_t c, bool first) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return letter || (!first && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
}

inline char16_t unit(QStringView text, qsizetype i) {
    return text[i].unicode();
}

inline char16_t unit(QByteArrayView text, qsizetype i) {
    return static_cast<unsigned char>(text[i]);
}

// Where the key starts: after "scheme://" and after "www.".
template <typename Text> qsizetype keyStart(Text text) {
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n && i < 32 && isSchemeChar(unit(text, i), i == 0))
        ++i;
    if (i > 0 && i + 2 < n && unit(text, i) == u':' && unit(text, i + 1) == u'/' &&
        unit(text, i + 2) == u'/')
        start = i + 3;
    const auto lowered = [&](qsizetype at) { return char16_t(unit(text, at) | 0x20); };
    if (n - start >= 4 && lowered(start) == u'w' && lowered(start + 1) == u'w' &&
        lowered(start + 2) == u'w' && unit(text, start + 3) == u'.')
        start += 4;
    return start;
}

} // namespace addresskey

QString addressKey(QStringView address);

// Two favorites lead to the same page when these are equal, as the browsers tell their
// bookmarks apart: the scheme and the host without regard to letter case ("www." kept), the
// path and the query exactly as they are, a trailing "/" alone ignored.
QString favoriteKey(QStringView address);

} // namespace velmora
