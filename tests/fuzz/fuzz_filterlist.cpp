// The content filter's list parser on any text: it builds, every line is counted at most once,
// the hiding style sheets are whole blocks whatever the selectors, and the engine loaded
// from its compiled form decides and hides as the engine built from the text.
#include "FilterFuzz.h"

#include <cstddef>
#include <cstdint>

using namespace velmora::contentfilter;
using namespace velmora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto engine = FilterEngine::build({ListText{"fuzz", text}});
    FUZZ_CHECK(engine);
    FUZZ_CHECK(engine->stats().size() == 1);
    const ListStats& stats = engine->stats().front();
    const std::size_t lines = std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(stats.networkFilters + stats.hidingRules + stats.skipped <= lines);

    std::string error;
    const auto loaded = FilterEngine::load(engine->save("key"), "key", &error);
    FUZZ_CHECK(loaded);
    // Every line of the list as an address too: the filters' own text is what they match.
    checkSameDecisions(*engine, *loaded, requestsOf(text));
    for (const char* page : {"https://news.example.org/story.html", "https://example.com/",
                             "http://a.b.co.uk:8080/x", "about:blank"}) {
        const std::string sheet = engine->hidingStyleSheet(page);
        checkStyleSheet(sheet);
        FUZZ_CHECK(sheet == loaded->hidingStyleSheet(page));
    }
    return 0;
}
