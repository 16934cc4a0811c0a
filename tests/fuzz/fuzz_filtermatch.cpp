// The content filter's matcher: filters, an empty line, then requests ("url TAB page TAB
// type"). The engine built from the filters' text and the one loaded from its compiled cache
// decide every request alike, by the same filter.
#include "FilterFuzz.h"

#include <cstddef>
#include <cstdint>

using namespace velmora::contentfilter;
using namespace velmora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n\n");
    const std::string_view filters = input.substr(0, split);
    const std::string_view requests =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 2);
    const auto engine = FilterEngine::build({ListText{"fuzz", std::string(filters)}});
    std::string error;
    const auto loaded = FilterEngine::load(engine->save("key"), "key", &error);
    FUZZ_CHECK(loaded);
    checkSameDecisions(*engine, *loaded, requestsOf(requests));
    return 0;
}
