/*
 * Decides whether typed text is a search phrase by a chain of tests in which the first match wins,
 * so their order matters.
 */
#include "shell/AddressInput.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace velmora {

bool isSearchPhrase(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return false;
    // A scheme ("http://...", "about:blank", "mailto:bob@x") makes an address of anything.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(//|[^0-9])"));
    if (scheme.match(text).hasMatch())
        return false;
    if (text.contains(QRegularExpression(QStringLiteral("\\s"))))
        return true;
    if (text.startsWith(u'/') || text.startsWith(u'[') || text.contains(u'.'))
        return false;
    // "host:port" and "host/path" name a server, as "localhost" does.
    static const QRegularExpression hostWithMore(QStringLiteral("^[^:/?#]+(:[0-9]+)?[/?#]"));
    // "myhost:80" gets this far because the scheme pattern refuses a digit after the colon.
    static const QRegularExpression hostWithPort(QStringLiteral("^[^:/?#]+:[0-9]+$"));
    if (hostWithMore.match(text).hasMatch() || hostWithPort.match(text).hasMatch())
        return false;
    if (text.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    // Catches addresses without a dot, such as "::1".
    return QHostAddress(text).isNull();
}

} // namespace velmora
