/*
 * Searches the location once for each key and overwrites the value behind it in place, working on
 * a copy so that the caller's text is untouched.
 */
#include "shell/PasswordHiding.h"

#include <array>

namespace velmora {

QString hideSignInPasswords(const QString& location) {
    static const std::array<QString, 2> keys = {QStringLiteral("Password="),
                                                QStringLiteral("passw=")};
    QString result = location;
    for (const QString& key : keys) {
        qsizetype from = 0;
        while ((from = result.indexOf(key, from)) >= 0) {
            // Only a parameter of that name, not a longer name ending in it.
            const bool isParameter =
                from > 0 && (result[from - 1] == u'?' || result[from - 1] == u'&');
            const qsizetype valueStart = from + key.size();
            if (!isParameter) {
                from = valueStart;
                continue;
            }
            qsizetype valueEnd = result.indexOf(u'&', valueStart);
            if (valueEnd < 0)
                valueEnd = result.size();
            result.replace(valueStart, valueEnd - valueStart, QStringLiteral("***"));
            // Resumes behind the three asterisks, at the next "&" or the end. "?passw=ab&x=1"
            // becomes "?passw=***&x=1"; an empty value gets the asterisks too, as replacing zero
            // characters inserts them.
            from = valueStart + 3;
        }
    }
    return result;
}

} // namespace velmora
