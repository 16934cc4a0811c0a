// The RTF reader of the favorites file, on any bytes: the text it gives is never longer than
// the document, and the document that the writer makes of any text reads back as that text.
#include "FuzzCheck.h"
#include "history/RtfReader.h"
#include "history/RtfWriter.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(data, qsizetype(size));
    const QString text = rtf::toPlainText(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());

    const QString plain = QString::fromUtf8(bytes);
    FUZZ_CHECK(rtf::toPlainText(rtf::fromPlainText(plain)) ==
               fuzz::withCrLf(plain) + QStringLiteral("\r\n"));
    return 0;
}
