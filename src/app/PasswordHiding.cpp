#include "app/PasswordHiding.h"

#include <array>

namespace velmora {

namespace {

// The query keys whose values are passwords, matched in any letter case: those of the
// webmail sign-in addresses ("Password", "passw") and the usual others.
bool isPasswordKey(QStringView key) {
    static const std::array<QStringView, 5> keys = {u"password", u"passw", u"passwd", u"pass",
                                                    u"pwd"};
    for (const QStringView known : keys)
        if (key.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void hideParameterValues(QString& text) {
    // A parameter starts after "?" or "&"; its value runs up to the next "&" or the end.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'?' && text[i] != u'&')
            continue;
        const qsizetype keyStart = i + 1;
        qsizetype keyEnd = keyStart;
        while (keyEnd < text.size() && text[keyEnd] != u'=' && text[keyEnd] != u'&' &&
               text[keyEnd] != u'?' && text[keyEnd] != u'#')
            ++keyEnd;
        if (keyEnd >= text.size() || text[keyEnd] != u'=' ||
            !isPasswordKey(QStringView(text).mid(keyStart, keyEnd - keyStart)))
            continue;
        const qsizetype valueStart = keyEnd + 1;
        qsizetype valueEnd = text.indexOf(u'&', valueStart);
        if (valueEnd < 0)
            valueEnd = text.size();
        text.replace(valueStart, valueEnd - valueStart, QStringLiteral("***"));
        i = valueStart + 2;
    }
}

// Where the authority that starts at `start` ends: at the path, query or fragment, or at a
// blank or the end of the text.
qsizetype authorityEnd(const QString& text, qsizetype start) {
    qsizetype i = start;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'/' || c == u'?' || c == u'#' || c == u'\\' || c.isSpace())
            break;
        ++i;
    }
    return i;
}

void removeUserInfoPasswords(QString& text) {
    const QString schemeEnd = QStringLiteral("://");
    qsizetype from = 0;
    while ((from = text.indexOf(schemeEnd, from)) >= 0) {
        const qsizetype start = from + schemeEnd.size();
        const qsizetype end = authorityEnd(text, start);
        // The user info ends at the authority's last "@"; its password follows its first ":".
        const qsizetype at = text.lastIndexOf(u'@', end - 1);
        if (at >= start) {
            const qsizetype colon = text.indexOf(u':', start);
            if (colon >= 0 && colon < at) {
                text.remove(colon, at - colon);
                from = colon;
                continue;
            }
        }
        // The next address may start inside this authority's end ("host:https://...").
        from = start;
    }
}

} // namespace

QString hideSignInPasswords(const QString& location) {
    QString result = location;
    removeUserInfoPasswords(result);
    hideParameterValues(result);
    return result;
}

} // namespace velmora
