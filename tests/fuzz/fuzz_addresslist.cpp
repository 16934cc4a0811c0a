// The fdb.txt reader: no field is longer than the text or crosses a line, and fields written
// back in quotes, one a line, read back as the same fields.
#include "FuzzCheck.h"
#include "shell/AddressListFile.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList fields = parseAddressList(text);
    qsizetype total = 0;
    QString written;
    for (const QString& field : fields) {
        FUZZ_CHECK(!field.contains(u'\n'));
        total += field.size();
        QString quoted = field;
        quoted.replace(u'"', QStringLiteral("\"\""));
        written += u'"' + quoted + QStringLiteral("\"\r\n");
    }
    FUZZ_CHECK(total <= text.size());
    FUZZ_CHECK(parseAddressList(written) == fields);
    return 0;
}
