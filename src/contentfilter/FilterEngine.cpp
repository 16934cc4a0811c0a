#include "contentfilter/FilterEngine.h"

#include <algorithm>
#include <cstring>

namespace velmora::contentfilter {

namespace {

// A first engine: host anchors, plain substrings, exceptions and generic hiding, by a scan.
class SimpleEngine final : public FilterEngine {
public:
    explicit SimpleEngine(const std::vector<ListText>& lists) {
        for (const ListText& list : lists) {
            ListStats stats{list.name, 0, 0, 0};
            std::string_view text = list.text;
            while (!text.empty()) {
                const std::size_t end = std::min(text.find('\n'), text.size());
                std::string_view line = text.substr(0, end);
                text.remove_prefix(std::min(end + 1, text.size()));
                while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                    line.remove_suffix(1);
                if (line.empty() || line.front() == '!' || line.front() == '[')
                    continue;
                if (line.starts_with("##")) {
                    selectors_.emplace_back(line.substr(2));
                    ++stats.hidingRules;
                } else if (line.find('#') != std::string_view::npos ||
                           line.find('$') != std::string_view::npos) {
                    ++stats.skipped;
                } else {
                    filters_.push_back(std::string(line));
                    ++stats.networkFilters;
                }
            }
            stats_.push_back(stats);
        }
        for (const ListText& list : lists)
            texts_.push_back(list);
    }

    std::string save(std::string_view key) const override {
        std::string out = "VLCF0";
        auto put = [&out](std::string_view part) {
            out += std::to_string(part.size());
            out += ':';
            out += part;
        };
        put(key);
        put(std::to_string(texts_.size()));
        for (const ListText& list : texts_) {
            put(list.name);
            put(list.text);
        }
        return out;
    }

    Decision match(const Request& request) const override {
        std::string url(request.url);
        std::transform(url.begin(), url.end(), url.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const std::string* blocking = nullptr;
        for (const std::string& filter : filters_) {
            if (!filter.starts_with("@@") && matches(filter, url)) {
                blocking = &filter;
                break;
            }
        }
        if (!blocking)
            return {};
        for (const std::string& filter : filters_) {
            if (filter.starts_with("@@") && matches(std::string_view(filter).substr(2), url))
                return {false, filter};
        }
        return {true, *blocking};
    }

    std::string hidingStyleSheet(std::string_view) const override {
        if (selectors_.empty())
            return {};
        std::string sheet;
        for (const std::string& selector : selectors_) {
            if (!sheet.empty())
                sheet += ", ";
            sheet += selector;
        }
        return sheet + " { display: none !important }";
    }

    const std::vector<ListStats>& stats() const override { return stats_; }
    std::size_t memoryBytes() const override { return 0; }

private:
    static bool matches(std::string_view filter, std::string_view url) {
        if (filter.starts_with("||") && filter.ends_with("^")) {
            const std::string_view host = filter.substr(2, filter.size() - 3);
            const std::size_t begin = url.find("://");
            if (begin == std::string_view::npos)
                return false;
            std::string_view rest = url.substr(begin + 3);
            rest = rest.substr(0, std::min(rest.find_first_of(":/?#"), rest.size()));
            return rest == host || (rest.size() > host.size() && rest.ends_with(host) &&
                                    rest[rest.size() - host.size() - 1] == '.');
        }
        return url.find(filter) != std::string_view::npos;
    }

    std::vector<std::string> filters_;
    std::vector<std::string> selectors_;
    std::vector<ListStats> stats_;
    std::vector<ListText> texts_;
};

bool take(std::string_view& bytes, std::string_view* part) {
    const std::size_t colon = bytes.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 12)
        return false;
    std::size_t size = 0;
    for (char c : bytes.substr(0, colon)) {
        if (c < '0' || c > '9')
            return false;
        size = size * 10 + std::size_t(c - '0');
    }
    if (size > bytes.size() - colon - 1)
        return false;
    *part = bytes.substr(colon + 1, size);
    bytes.remove_prefix(colon + 1 + size);
    return true;
}

} // namespace

std::shared_ptr<const FilterEngine> FilterEngine::build(const std::vector<ListText>& lists) {
    return std::make_shared<SimpleEngine>(lists);
}

std::shared_ptr<const FilterEngine> FilterEngine::load(std::string_view bytes, std::string_view key,
                                                       std::string* error) {
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!bytes.starts_with("VLCF0"))
        return fail("not a compiled filter cache");
    bytes.remove_prefix(5);
    std::string_view part;
    if (!take(bytes, &part))
        return fail("the cache is cut or corrupt");
    if (part != key)
        return fail("the cache was built from other lists or another version");
    if (!take(bytes, &part))
        return fail("the cache is cut or corrupt");
    const std::size_t count = std::size_t(std::atoll(std::string(part).c_str()));
    std::vector<ListText> lists;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view name;
        std::string_view text;
        if (!take(bytes, &name) || !take(bytes, &text))
            return fail("the cache is cut or corrupt");
        lists.push_back({std::string(name), std::string(text)});
    }
    if (!bytes.empty())
        return fail("the cache is cut or corrupt");
    return build(lists);
}

} // namespace velmora::contentfilter
