// The content filter's engine as a checker: reads requests (url TAB page TAB type per line),
// writes "block" or "allow" for each on stdout, and on stderr one line of figures:
//   load_ms    parsing the lists and building the engine
//   cache_ms   reading the compiled cache from its file and loading it
//   median_ns, p99_ns   one request's decision, warm, each request timed alike
//   memory_mb  the engine's own size (MB of 10^6 bytes)
// The engine loaded from the cache decides every request too; a request it decides otherwise
// than the engine built from the text is counted in cache_differs=.
#include "contentfilter/FilterEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace velmora::contentfilter;
using Clock = std::chrono::steady_clock;

namespace {

// Opens the file at its end so that tellg gives the size, makes room once and reads it all in one
// call. Binary mode keeps that size equal to the bytes delivered. An empty file succeeds and
// leaves out empty; a file that can't be opened or comes up short gives false.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    out.resize(std::size_t(file.tellg()));
    file.seekg(0);
    return bool(file.read(out.data(), std::streamsize(out.size())));
}

// Several names share a type, so "xhr" and "fetch" both give XmlHttpRequest. The comparison is
// exact and case-sensitive: "Script" matches no entry and falls through to Other, as an unlisted
// name does.
RequestType typeOf(const std::string& name) {
    static const std::pair<const char*, RequestType> names[] = {
        {"document", RequestType::Document},
        {"main_frame", RequestType::Document},
        {"sub_frame", RequestType::Subdocument},
        {"subdocument", RequestType::Subdocument},
        {"stylesheet", RequestType::Stylesheet},
        {"script", RequestType::Script},
        {"image", RequestType::Image},
        {"imageset", RequestType::Image},
        {"font", RequestType::Font},
        {"object", RequestType::Object},
        {"xmlhttprequest", RequestType::XmlHttpRequest},
        {"xhr", RequestType::XmlHttpRequest},
        {"fetch", RequestType::XmlHttpRequest},
        {"ping", RequestType::Ping},
        {"beacon", RequestType::Ping},
        {"media", RequestType::Media},
        {"websocket", RequestType::WebSocket},
        {"other", RequestType::Other},
    };
    for (const auto& [text, type] : names) {
        if (name == text)
            return type;
    }
    return RequestType::Other;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Line {
    std::string url;
    std::string page;
    RequestType type = RequestType::Other;
};

} // namespace

int main(int argc, char** argv) {
    // --why: each decision followed by a TAB and the filter that made it.
    const bool why = argc > 1 && std::string_view(argv[1]) == "--why";
    // Shifting the arguments past the option puts the requests file at argv[1] and the first list
    // at argv[2] in both forms of the command line.
    if (why) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--why] REQUESTS.tsv LIST...\n", argv[0]);
        return 2;
    }
    std::vector<ListText> lists;
    for (int i = 2; i < argc; ++i) {
        ListText list;
        list.name = std::filesystem::path(argv[i]).filename().string();
        if (!readFile(argv[i], list.text)) {
            std::fprintf(stderr, "cannot read the list %s\n", argv[i]);
            return 1;
        }
        lists.push_back(std::move(list));
    }
    std::string tsv;
    if (!readFile(argv[1], tsv)) {
        std::fprintf(stderr, "cannot read the requests %s\n", argv[1]);
        return 1;
    }
    std::vector<Line> requests;
    std::istringstream in(tsv);
    for (std::string row; std::getline(in, row);) {
        // A file with CRLF line ends would otherwise hand "script\r" to typeOf, which would
        // quietly turn it into Other.
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty())
            continue;
        Line line;
        const std::size_t tab1 = row.find('\t');
        // Without a first tab there is no second one either. For "u TAB p TAB script" tab1 is 1
        // and tab2 is 3, so the page is one character from position 2 (3 - 1 - 1) and the type
        // starts at 4. A row with just an address keeps an empty page and the type Other.
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : row.find('\t', tab1 + 1);
        line.url = row.substr(0, tab1);
        if (tab1 != std::string::npos)
            line.page = row.substr(tab1 + 1, tab2 == std::string::npos ? tab2 : tab2 - tab1 - 1);
        // The type is everything after the second tab, so a further column would become part of
        // the name and give Other.
        if (tab2 != std::string::npos)
            line.type = typeOf(row.substr(tab2 + 1));
        requests.push_back(std::move(line));
    }

    // The list texts are in memory by now, so load_ms leaves out reading them from disk.
    Clock::time_point start = Clock::now();
    const std::shared_ptr<const FilterEngine> engine = FilterEngine::build(lists);
    const double loadMs = msSince(start);

    // The compiled cache through a file, as a start reads it.
    const std::string key = "bench_contentfilter";
    // The process id in the name keeps two runs at the same time from sharing a cache file.
    const std::filesystem::path cachePath =
        std::filesystem::temp_directory_path() /
        ("bench_contentfilter." + std::to_string(getpid()) + ".cache");
    {
        // The stream lives in its own block: it is closed, and its buffer written out, before the
        // file is read back.
        std::ofstream cache(cachePath, std::ios::binary);
        const std::string bytes = engine->save(key);
        cache.write(bytes.data(), std::streamsize(bytes.size()));
        if (!cache) {
            std::fprintf(stderr, "cannot write the cache %s\n", cachePath.c_str());
            return 1;
        }
    }
    // The clock starts after the cache has been saved and written, so cache_ms covers the read and
    // the load alone.
    start = Clock::now();
    std::string bytes;
    std::string error;
    const bool read = readFile(cachePath.string(), bytes);
    // A failed read leaves the same null pointer as a failed load, so one check below serves both.
    // After a failed read the error text is empty.
    const std::shared_ptr<const FilterEngine> cached =
        read ? FilterEngine::load(bytes, key, &error) : nullptr;
    const double cacheMs = msSince(start);
    // Removed before the check, so that the file is gone when loading failed as well.
    std::filesystem::remove(cachePath);
    if (!cached) {
        std::fprintf(stderr, "the cache did not load: %s\n", error.c_str());
        return 1;
    }

    auto ask = [](const FilterEngine& on, const Line& line) {
        return on.match({line.url, line.page, line.type}).block;
    };
    // Warm: every request once, then each timed alone.
    std::vector<char> decisions(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
        decisions[i] = ask(*engine, requests[i]);
    std::vector<std::int64_t> times(requests.size());
    std::size_t agree = 0;
    // Each time includes the cost of reading the clock. A decision that differs from the first
    // pass leaves agree below the number of requests, and the program then exits with 1.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Clock::time_point before = Clock::now();
        const bool block = ask(*engine, requests[i]);
        times[i] =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count();
        agree += block == bool(decisions[i]);
    }
    // Differences of the cached engine are reported in the figures but don't change the exit
    // status.
    std::size_t cacheDiffers = 0;
    for (std::size_t i = 0; i < requests.size(); ++i)
        cacheDiffers += ask(*cached, requests[i]) != bool(decisions[i]);

    std::string out;
    // "block" and "allow" are both five letters, so with the line end six bytes per request are
    // exact unless filters are printed too.
    out.reserve(requests.size() * 6);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        out += decisions[i] ? "block" : "allow";
        if (why) {
            out += '\t';
            // The filter is asked for by a further match outside the timed pass, so --why doesn't
            // weigh on the figures.
            out += engine->match({requests[i].url, requests[i].page, requests[i].type}).filter;
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);

    // Sorting loses which request a time belongs to; nothing after this needs it.
    std::sort(times.begin(), times.end());
    // Picks a share of the sorted times by index: of 200 times, 0.5 takes index 100 and 0.99 index
    // 198. The upper bound keeps a share of 1 inside the vector, and no requests at all give 0.
    const auto at = [&times](double share) {
        return times.empty()
                   ? 0
                   : times[std::min(times.size() - 1, std::size_t(share * double(times.size())))];
    };
    std::size_t network = 0, hiding = 0, skipped = 0;
    for (const ListStats& stats : engine->stats()) {
        network += stats.networkFilters;
        hiding += stats.hidingRules;
        skipped += stats.skipped;
    }
    std::fprintf(stderr,
                 "load_ms=%.1f cache_ms=%.1f median_ns=%lld p99_ns=%lld memory_mb=%.1f "
                 "requests=%zu network_filters=%zu hiding_rules=%zu skipped=%zu "
                 "cache_mb=%.1f cache_differs=%zu\n",
                 loadMs, cacheMs, static_cast<long long>(at(0.5)), static_cast<long long>(at(0.99)),
                 double(engine->memoryBytes()) / 1e6, requests.size(), network, hiding, skipped,
                 double(bytes.size()) / 1e6, cacheDiffers);
    return agree == requests.size() ? 0 : 1;
}
