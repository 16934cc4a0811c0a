// Text decoding of the program's files: valid UTF-8 comes back byte for byte; anything else is
// read as Windows-1251, one character per byte, ASCII as it is.
#include "FuzzCheck.h"
#include "app/TextFile.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(data, qsizetype(size));
    const QString text = textfile::decodeLine(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    // Decoding and encoding again gives the same bytes exactly when they are valid UTF-8.
    const bool validUtf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
    if (validUtf8) {
        FUZZ_CHECK(text.toUtf8() == bytes);
        return 0;
    }
    FUZZ_CHECK(text.size() == bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) < 0x80)
            FUZZ_CHECK(text[i] == QLatin1Char(bytes[i]));
    return 0;
}
