#include "history/AddressKey.h"

namespace velmora {

QString addressKey(QStringView address) {
    return address.sliced(addresskey::keyStart(address)).toString().toLower();
}

QString favoriteKey(QStringView address) {
    QString key = address.trimmed().toString();
    // The scheme, when there is one, and the authority up to the path, the query or the
    // fragment; the user info before "@" is no part of the host and keeps its case.
    qsizetype scheme = 0;
    while (scheme < key.size() && scheme < 32 &&
           addresskey::isSchemeChar(key[scheme].unicode(), scheme == 0))
        ++scheme;
    qsizetype host = 0;
    if (scheme > 0 && QStringView(key).sliced(scheme).startsWith(u"://")) {
        for (qsizetype i = 0; i < scheme; ++i)
            key[i] = key[i].toLower();
        host = scheme + 3;
    }
    qsizetype end = host;
    while (end < key.size() && key[end] != u'/' && key[end] != u'?' && key[end] != u'#')
        ++end;
    const qsizetype at = QStringView(key).sliced(host, end - host).lastIndexOf(u'@');
    for (qsizetype i = at < 0 ? host : host + at + 1; i < end; ++i)
        key[i] = key[i].toLower();
    if (key.endsWith(u'/'))
        key.chop(1);
    return key;
}

} // namespace velmora
