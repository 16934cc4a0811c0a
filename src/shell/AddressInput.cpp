#include "shell/AddressInput.h"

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
    // Text with a space in it is a phrase. A single word is an address: a bare host name
    // ("router", "nas") is left to the web view to complete, as an IP address is.
    static const QRegularExpression space(QStringLiteral("\\s"));
    return text.contains(space);
}

} // namespace velmora
