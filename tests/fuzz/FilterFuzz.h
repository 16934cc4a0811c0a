#pragma once

// Shared by the content filter's fuzz targets: the requests an input names, and the check
// that two engines decide them alike.

#include "FuzzCheck.h"
#include "contentfilter/FilterEngine.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::fuzz {

struct FuzzRequest {
    std::string url;
    std::string page;
    contentfilter::RequestType type = contentfilter::RequestType::Other;
};

// Lines "url TAB page TAB type-letter" (every part may be missing), and some addresses that
// every list has filters for.
inline std::vector<FuzzRequest> requestsOf(std::string_view text) {
    std::vector<FuzzRequest> requests;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        FuzzRequest request;
        const std::size_t tab = line.find('\t');
        request.url = std::string(line.substr(0, tab));
        if (tab != std::string_view::npos) {
            line.remove_prefix(tab + 1);
            const std::size_t tab2 = line.find('\t');
            request.page = std::string(line.substr(0, tab2));
            if (tab2 != std::string_view::npos && tab2 + 1 < line.size())
                request.type =
                    contentfilter::RequestType(std::uint8_t(line[tab2 + 1]) %
                                               (unsigned(contentfilter::RequestType::Other) + 1));
        }
        requests.push_back(std::move(request));
    }
    for (const char* url : {"https://ads.example.com/banner/ad.js?x=1", "http://a.b.co.uk/",
                            "https://example.org/pixel.gif?uid=42", "wss://[::1]:8080/a"})
        requests.push_back(
            {url, "https://news.example.org/story.html", contentfilter::RequestType::Script});
    return requests;
}

inline void checkSameDecisions(const contentfilter::FilterEngine& a,
                               const contentfilter::FilterEngine& b,
                               const std::vector<FuzzRequest>& requests) {
    for (const FuzzRequest& request : requests) {
        for (contentfilter::RequestType type :
             {request.type, contentfilter::RequestType::Document}) {
            const contentfilter::Request asked{request.url,
                                               type == contentfilter::RequestType::Document
                                                   ? std::string_view(request.url)
                                                   : std::string_view(request.page),
                                               type};
            const contentfilter::Decision first = a.match(asked);
            const contentfilter::Decision second = b.match(asked);
            FUZZ_CHECK(first.block == second.block);
            FUZZ_CHECK(first.filter == second.filter);
            FUZZ_CHECK(!first.block || !first.filter.empty());
        }
    }
}

// A style sheet of hiding rules is blocks "selectors { display: none !important }" and
// nothing else: no selector ends its block early or opens another.
inline void checkStyleSheet(const std::string& sheet) {
    static constexpr std::string_view tail = " { display: none !important }\n";
    std::size_t at = 0;
    while (at < sheet.size()) {
        const std::size_t open = sheet.find('{', at);
        FUZZ_CHECK(open != std::string::npos && open > at);
        FUZZ_CHECK(std::string_view(sheet).substr(open - 1, tail.size()) == tail);
        FUZZ_CHECK(sheet.find('}', at) == open - 1 + tail.size() - 2);
        at = open - 1 + tail.size();
    }
}

} // namespace velmora::fuzz
