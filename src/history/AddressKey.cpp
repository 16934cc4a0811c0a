#include "history/AddressKey.h"

namespace velmora {

QString addressKey(QStringView address) {
    return address.sliced(addresskey::keyStart(address)).toString().toLower();
}

QString sameAddressKey(QStringView address) {
    QString key = addressKey(address.trimmed());
    if (key.endsWith(u'/'))
        key.chop(1);
    return key;
}

} // namespace velmora
