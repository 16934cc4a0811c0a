#pragma once

// The engine behind FilterEngine: every filter in flat arrays (so that the compiled cache is
// these arrays as they lie in memory, checked when read), found through an index keyed by
// the tokens and hosts of the address, never by a scan of all filters.

#include "contentfilter/FilterEngine.h"

#include <cstdint>
#include <memory>
#include <re2/re2.h>
#include <string>
#include <string_view>
#include <vector>

struct psl_ctx_st;

namespace velmora::contentfilter {

struct PslDeleter {
    void operator()(psl_ctx_st* context) const;
};

class CompiledEngine final : public FilterEngine {
public:
    struct Filter {
        std::uint32_t text = 0; // the line as the list wrote it, in strings_
        std::uint32_t textLength = 0;
        std::uint32_t pattern = 0; // in strings_
        std::uint32_t patternLength = 0;
        std::uint32_t domains = 0; // in domains_
        std::uint32_t domainCount = 0;
        std::uint32_t flags = 0;
        std::uint32_t types = 0;
        std::uint32_t regex = 0; // in regexes_, for a regex filter
    };
    struct Bucket {
        std::uint32_t key = 0; // 0: empty
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };
    // Filters by token or host key: an open-addressed table of buckets into `ids`, and the
    // filters that have no token, tried for every request.
    struct Index {
        std::vector<Bucket> table;
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> untokened;
        // One bit per key, four times as many bits as keys, in a size that stays in the
        // processor's cache: most tokens of an address have no filter, and this says so
        // without a look into the table. Made again on load, never stored.
        std::vector<std::uint64_t> present;
    };
    struct Selector {
        std::uint32_t text = 0; // in strings_
        std::uint32_t length = 0;
        std::uint64_t hash = 0;
    };
    struct HidingRule {
        std::uint32_t selector = 0;
        std::uint32_t domains = 0;
        std::uint32_t domainCount = 0;
    };
    struct KeyedRule {
        std::uint64_t domain = 0;
        std::uint32_t rule = 0;
        std::uint32_t pad = 0;
    };
    struct HidingException {
        std::uint64_t domain = 0;
        std::uint64_t selector = 0;
    };

    static std::shared_ptr<const CompiledEngine> fromLists(const std::vector<ListText>& lists);
    static std::shared_ptr<const CompiledEngine>
    fromBytes(std::string_view bytes, std::string_view key, std::string* error);

    std::string save(std::string_view key) const override;
    Decision match(const Request& request) const override;
    std::string hidingStyleSheet(std::string_view pageUrl) const override;
    const std::vector<ListStats>& stats() const override { return stats_; }
    std::size_t memoryBytes() const override;

    CompiledEngine();
    ~CompiledEngine() override;

private:
    struct Context;
    enum class Which { Important, Blocking, Exceptions, PageExceptions, Count };

    const Filter* find(Which which, Context& context, std::uint32_t flagsWanted) const;
    bool filterMatches(const Filter& filter, Context& context) const;
    bool domainsMatch(std::uint32_t first, std::uint32_t count, Context& context,
                      bool entities) const;
    std::uint32_t pageSwitches(std::string_view pageUrl) const;
    static void markPresent(Index& index);
    void makeIndex(Index& index, const std::vector<std::uint32_t>& ids,
                   const std::vector<std::uint32_t>& keys);
    bool compileRegexes(std::string* error);
    void prepareHiding();
    std::string_view string(std::uint32_t at, std::uint32_t length) const {
        return std::string_view(strings_).substr(at, length);
    }

    std::string strings_;
    std::vector<Filter> filters_;
    std::vector<std::uint64_t> domains_; // hash << 1 | negated
    Index indexes_[int(Which::Count)];
    std::vector<std::uint32_t> regexFilters_; // the filters whose regex is regexes_[i]
    std::vector<std::unique_ptr<re2::RE2>> regexes_;

    std::vector<Selector> selectors_;
    std::vector<std::uint32_t> genericSelectors_;
    std::vector<HidingRule> hidingRules_;           // rules with domains
    std::vector<KeyedRule> keyedRules_;             // by each of their domains, sorted
    std::vector<std::uint32_t> unkeyedRules_;       // rules with only excluded domains
    std::vector<HidingException> hidingExceptions_; // sorted
    std::string genericSheet_;

    std::vector<ListStats> stats_;
    std::unique_ptr<psl_ctx_st, PslDeleter> psl_;

    friend class EngineBuilder;
    friend class EngineReader;
};

} // namespace velmora::contentfilter
