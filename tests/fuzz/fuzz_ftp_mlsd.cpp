// MLSD answers from a server: every entry has a name that came from the input, one of the two
// attribute values, and a line written from a name reads back as that name.
#include "FtpEntriesCheck.h"
#include "platform/FtpProtocol.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::checkFtpEntries(input, ftp::parseMlsd(input));

    // The input as a name: written into a line of facts, it reads back unchanged.
    QByteArray name = input;
    name.replace('\r', "").replace('\n', "").replace('\0', "");
    if (!name.isEmpty()) {
        const std::optional<FtpEntry> back =
            ftp::parseMlsdLine("type=dir;size=0;modify=20261222000000; " + name);
        if (!back || back->attributes != ftpattribute::Directory ||
            back->name != QString::fromUtf8(name))
            std::abort();
    }
    return 0;
}
