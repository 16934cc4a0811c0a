// The ping window's box rules on any text: a checked text is always one the box accepts, is
// left alone when checked again, and gives a value within the box's range.
#include "FuzzCheck.h"
#include "nettools/ping/PingRules.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

void checkBox(const QString& checked, QString (*check)(const QString&),
              int (*value)(const QString&), double lowest, double highest) {
    const std::optional<double> number = ping::numberIn(checked);
    FUZZ_CHECK(number.has_value());
    FUZZ_CHECK(*number >= lowest && *number <= highest);
    FUZZ_CHECK(check(checked) == checked);
    const int v = value(checked);
    FUZZ_CHECK(v >= lowest && v <= highest);
}

QString countText(const QString& text) {
    return ping::checkedCountText(text, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkBox(ping::checkedTtlText(text), ping::checkedTtlText, ping::ttlOf, 2, 255);
    checkBox(ping::checkedSizeText(text), ping::checkedSizeText, ping::sizeOf, 32, 128);
    checkBox(countText(text), countText, ping::countOf, 1, 32767);
    FUZZ_CHECK(ping::checkedCountText(text, true) == QStringLiteral("1"));
    return 0;
}
