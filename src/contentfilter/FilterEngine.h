#pragma once

// The content filter's engine: the network filters and element-hiding rules of ABP-syntax lists
// (EasyList, EasyPrivacy, RU AdList, the user's own rules), built once into an immutable engine
// that any thread may ask. A new set of lists makes a new engine; the old one stays valid for as
// long as somebody holds it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::contentfilter {

// What a request fetches, as the filter options name it.
enum class RequestType : std::uint8_t {
    Document,    // a top-level page
    Subdocument, // a frame's page
    Stylesheet,
    Script,
    Image,
    Font,
    Object,
    XmlHttpRequest, // fetch() and XMLHttpRequest
    Ping,           // navigator.sendBeacon, <a ping>
    Media,
    WebSocket,
    Other,
};

struct Request {
    std::string_view url;     // the absolute address asked for
    std::string_view pageUrl; // the page that asks (a frame's own page for its requests); for a
                              // top-level navigation, the address itself
    RequestType type = RequestType::Other;
};

struct Decision {
    bool block = false;
    // The text of the filter that decided, as the list wrote it: the blocking filter, or the
    // exception that let a blocked request through. Empty when no filter matched. It lives as
    // long as the engine.
    std::string_view filter;
};

// One list's whole text, with the name the window shows for it.
struct ListText {
    std::string name;
    std::string text;
};

// What a list gave, for the window.
struct ListStats {
    std::string name;
    std::size_t networkFilters = 0; // network filters in use, exceptions included
    std::size_t hidingRules = 0;    // element-hiding rules in use, exceptions included
    std::size_t skipped = 0;        // left out: unknown options, extended syntax, bad lines
};

class FilterEngine {
public:
    virtual ~FilterEngine() = default;

    // Parses and builds. Never throws for bad input: what it cannot use is counted as skipped.
    static std::shared_ptr<const FilterEngine> build(const std::vector<ListText>& lists);

    // The compiled form, for the cache. `key` (the lists' hashes and the program's version) is
    // stored inside and checked by `load`, which returns nullptr and says why in `error` for a
    // key that differs or bytes that are cut, corrupt or not ours.
    virtual std::string save(std::string_view key) const = 0;
    static std::shared_ptr<const FilterEngine> load(std::string_view bytes, std::string_view key,
                                                    std::string* error);

    // Whether a text fetched for a list is a filter list at all, and not an HTML page (a
    // portal's or a server's error page), a binary file or an empty answer: empty when it is,
    // otherwise why not, in words for the window.
    static std::string notAFilterList(std::string_view text);

    virtual Decision match(const Request& request) const = 0;

    // The style sheet that hides the page's advertising boxes: every generic rule and those of
    // the page's host, less the exceptions, as "selector, ... { display: none !important }"
    // (several such blocks when long). Empty when nothing is hidden there.
    virtual std::string hidingStyleSheet(std::string_view pageUrl) const = 0;

    virtual const std::vector<ListStats>& stats() const = 0;

    // The engine's own size in memory, for the benchmark.
    virtual std::size_t memoryBytes() const = 0;
};

} // namespace velmora::contentfilter
