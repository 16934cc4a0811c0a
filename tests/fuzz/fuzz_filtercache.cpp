// The content filter's compiled cache on any contents behind a right header and checksum (as
// a cache written by another build, or damaged where the checksum does not see, would be):
// refused with a reason, or an engine that answers requests and hides without a fault.
#include "FilterFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <zlib.h>

using namespace velmora::contentfilter;
using namespace velmora::fuzz;

namespace {

template <typename T> void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The header as the engine writes it (magic, version 1, key, size, CRC-32), then the input.
    const std::string key = "key";
    std::string bytes("VELMCFE\n", 8);
    put(bytes, std::uint32_t(1));
    put(bytes, std::uint64_t(key.size()));
    bytes += key;
    put(bytes, std::uint64_t(size));
    put(bytes, std::uint32_t(crc32_z(0, data, size)));
    bytes.append(reinterpret_cast<const char*>(data), size);

    std::string error;
    const auto engine = FilterEngine::load(bytes, key, &error);
    if (!engine) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const FuzzRequest& request : requestsOf("https://ads.example.com/x\thttps://a.org/\tb"))
        engine->match({request.url, request.page, request.type});
    checkStyleSheet(engine->hidingStyleSheet("https://news.example.org/"));
    FUZZ_CHECK(engine->memoryBytes() > 0);
    FUZZ_CHECK(FilterEngine::load(engine->save(key), key, &error));
    return 0;
}
