// The session reader on any file: it never crashes, a file it takes is given back byte for
// byte by the writer, and a file it takes loses that standing when cut by even one byte.
#include "FuzzCheck.h"
#include "shell/SessionFile.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SessionRead read = decodeSession(bytes);
    FUZZ_CHECK(read.windows.has_value() == read.error.isEmpty());
    if (!read.windows)
        return 0;
    FUZZ_CHECK(encodeSession(*read.windows) == bytes);
    FUZZ_CHECK(!decodeSession(bytes.chopped(1)).windows.has_value());
    return 0;
}
