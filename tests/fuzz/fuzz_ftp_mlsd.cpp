// MLSD answers from a server: every entry has a name that came from the input, one of the two
// attribute values, and a line written from a name reads back as that name.
#include "platform/FtpProtocol.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<FtpEntry> entries = ftp::parseMlsd(input);
    if (entries.size() > input.count('\n') + 1)
        std::abort();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(input);
    const bool validUtf8 = !utf8.hasError();
    for (const FtpEntry& entry : entries) {
        if (entry.name.isEmpty() || entry.name.contains(u'\n'))
            std::abort();
        if (entry.attributes != ftpattribute::Directory && entry.attributes != ftpattribute::Normal)
            std::abort();
        if (validUtf8 && !text.contains(entry.name))
            std::abort();
    }

    // The input as a name: written into a line of facts, it reads back unchanged.
    QByteArray name = input;
    name.replace('\r', "").replace('\n', "");
    if (!name.isEmpty()) {
        const std::optional<FtpEntry> back =
            ftp::parseMlsdLine("type=dir;size=0;modify=20261222000000; " + name);
        if (!back || back->attributes != ftpattribute::Directory ||
            back->name != QString::fromUtf8(name))
            std::abort();
    }
    return 0;
}
