#include "app/PasswordHiding.h"

#include <array>

namespace velmora {

namespace {

void hideParameterValues(QString& text) {
    static const std::array<QString, 2> keys = {QStringLiteral("Password="),
                                                QStringLiteral("passw=")};
    for (const QString& key : keys) {
        qsizetype from = 0;
        while ((from = text.indexOf(key, from)) >= 0) {
            // Only a parameter of that name, not a longer name ending in it.
            const bool isParameter = from > 0 && (text[from - 1] == u'?' || text[from - 1] == u'&');
            const qsizetype valueStart = from + key.size();
            if (!isParameter) {
                from = valueStart;
                continue;
            }
            qsizetype valueEnd = text.indexOf(u'&', valueStart);
            if (valueEnd < 0)
                valueEnd = text.size();
            text.replace(valueStart, valueEnd - valueStart, QStringLiteral("***"));
            from = valueStart + 3;
        }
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
