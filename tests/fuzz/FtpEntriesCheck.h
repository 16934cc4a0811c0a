#pragma once

#include "FuzzCheck.h"
#include "platform/FtpProtocol.h"

#include <QStringDecoder>

namespace velmora::fuzz {

// What every directory listing read from any input must keep: no more entries than lines,
// every name non-empty, without CR, LF or NUL and (for UTF-8 input) found in the input, and
// one of the two attribute values.
inline void checkFtpEntries(const QByteArray& input, const QList<FtpEntry>& entries) {
    FUZZ_CHECK(entries.size() <= input.count('\n') + 1);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(input);
    const bool validUtf8 = !utf8.hasError();
    for (const FtpEntry& entry : entries) {
        FUZZ_CHECK(!entry.name.isEmpty() && !entry.name.contains(u'\n') &&
                   !entry.name.contains(u'\r') && !entry.name.contains(QChar(u'\0')));
        FUZZ_CHECK(entry.attributes == ftpattribute::Directory ||
                   entry.attributes == ftpattribute::Normal);
        FUZZ_CHECK(!validUtf8 || text.contains(entry.name));
    }
}

} // namespace velmora::fuzz
