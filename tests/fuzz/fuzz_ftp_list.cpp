// LIST answers (Unix `ls -l` and DOS lines) from a server: every entry has a name that came
// from the input, one of the two attribute values, and a Unix or DOS line written from a name
// reads back as that name.
#include "FtpEntriesCheck.h"
#include "platform/FtpProtocol.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

void expectName(const QByteArray& line, const QByteArray& name, quint32 attributes) {
    const std::optional<FtpEntry> back = ftp::parseListLine(line);
    if (!back || back->attributes != attributes || back->name != QString::fromUtf8(name))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::checkFtpEntries(input, ftp::parseList(input));

    // The input as a name, in the lines a server writes: it reads back unchanged, blanks and
    // all (a Unix link name ends at " -> ").
    QByteArray name = input;
    name.replace('\r', "").replace('\n', "").replace('\0', "");
    if (!name.isEmpty() && !name.contains(" -> ")) {
        expectName("-rw-r--r--   1 ftp ftp 123 Dec 22 15:49 " + name, name, ftpattribute::Normal);
        expectName("drwxr-xr-x 2 0 0 4096 Jan  3  2025 " + name, name, ftpattribute::Directory);
    }
    if (!name.isEmpty() && !name.trimmed().isEmpty())
        expectName("12-22-26  03:49PM       <DIR>          " + name, name, ftpattribute::Directory);
    return 0;
}
