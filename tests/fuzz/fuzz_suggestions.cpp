// Suggestions over journal lines: when only prefix matches are wanted, a line is a prefix
// match exactly when the whole match says so, whatever its bytes and whatever was typed; and a
// line that matches holds the query's required bytes, found where a plain search finds them
// first, and the heads of a piece of it say that it may start with the typed text. The first byte
// gives the length of the typed text (its bytes read as UTF-8), the rest is the line.
#include "FuzzCheck.h"
#include "history/JournalLines.h"
#include "shell/SuggestionRules.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArrayView bytes(data + 1, qsizetype(size - 1));
    const qsizetype typedLength = std::min<qsizetype>(data[0], bytes.size());
    const SuggestionQuery query(QString::fromUtf8(bytes.first(typedLength)));
    const QByteArrayView line = bytes.sliced(typedLength);
    LineDecoder decoder;
    const SuggestionMatch whole = query.match(line, decoder);
    const SuggestionMatch prefixOnly = query.match(line, decoder, true);
    FUZZ_CHECK((whole == SuggestionMatch::Prefix) == (prefixOnly == SuggestionMatch::Prefix));
    FUZZ_CHECK(prefixOnly == whole || prefixOnly == SuggestionMatch::None);

    const QByteArrayView required = query.requiredBytes();
    qsizetype plain = -1;
    for (qsizetype at = 0; plain < 0 && at + required.size() <= line.size(); ++at)
        if (QByteArray(line.sliced(at, required.size()).toByteArray()).toLower() == required)
            plain = at;
    FUZZ_CHECK(findLowered(line, required) == plain);
    FUZZ_CHECK(whole == SuggestionMatch::None ||
               findLowered(line, required, query.requiredFrom(line)) >= 0);

    // A piece of this line alone may hold a prefix match when the line is one.
    LineHeads heads;
    heads.add(line);
    heads.finish();
    FUZZ_CHECK(whole != SuggestionMatch::Prefix || query.mayStartAnyOf(heads));
    return 0;
}
