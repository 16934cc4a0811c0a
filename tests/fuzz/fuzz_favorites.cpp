// The favorites text, as read from a file: the count in the first line never makes more
// entries than the pieces the text holds, and a list saved as a favorites file (RTF) and
// loaded again gives the same entries.
#include "FuzzCheck.h"
#include "app/TextFile.h"
#include "history/FavoritesText.h"
#include "history/RtfReader.h"
#include "history/RtfWriter.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(data, qsizetype(size));
    const QString text = textfile::decodeLine(bytes);
    const favorites::ParsedText parsed = favorites::parseText(text);
    FUZZ_CHECK(parsed.entries.size() <= text.count(u'|') + 1);
    if (!parsed.error.isEmpty())
        FUZZ_CHECK(parsed.entries.isEmpty());

    QStringList stored;
    for (const QString& entry : parsed.entries)
        stored.append(favorites::mendEntry(entry));
    const QString saved = rtf::toPlainText(rtf::fromPlainText(favorites::buildText(stored)));
    const favorites::ParsedText loaded = favorites::parseText(saved);
    FUZZ_CHECK(loaded.error.isEmpty());
    FUZZ_CHECK(loaded.entries == stored);
    return 0;
}
