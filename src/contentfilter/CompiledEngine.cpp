/*
 * Turns the text of ad-blocking lists into flat tables and answers from them whether a request is
 * blocked and which elements a page hides. EngineBuilder parses the lists, files each network
 * filter under one hash key and sorts the hiding rules by domain; save() writes the tables as
 * bytes, and fromBytes() checks and restores them. A query builds a Context that hashes the
 * address into keys, looks the keys up in an index, and runs the full test on the filters found
 * there. Filters, selectors and domains refer to each other by 32-bit offsets into shared arrays,
 * so those arrays must not change once the engine is built.
 */
#include "contentfilter/CompiledEngine.h"

#include "contentfilter/FilterSyntax.h"
#include "contentfilter/UrlPattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <libpsl.h>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <zlib.h>

namespace velmora::contentfilter {

void PslDeleter::operator()(psl_ctx_st* context) const {
    psl_free(context);
}

namespace {

constexpr std::string_view Magic{"VELMCFE\n", 8};
// Goes up whenever payload() changes its order or a stored struct changes its members: the tables
// are written as raw memory, and an old cache with a matching key would otherwise be read into the
// wrong fields.
constexpr std::uint32_t FormatVersion = 1;
// Hiding rules per block of the style sheet: a selector Chromium does not know drops its
// whole block, so a block stays small enough to lose little.
constexpr std::size_t SelectorsPerBlock = 500;
// The memory RE2 may take for one regex filter; a regex that needs more is left out.
constexpr std::int64_t RegexMemory = 1 << 20;

std::unique_ptr<psl_ctx_st, PslDeleter> publicSuffixes() {
    // The newer of the built-in list and Debian's /usr/share/publicsuffix.
    psl_ctx_t* context = psl_latest(nullptr);
    // Without a list file the built-in list serves. Should that be missing too, the pointer stays
    // null and registrable() falls back to whole host names.
    if (!context)
        context = const_cast<psl_ctx_t*>(psl_builtin());
    return std::unique_ptr<psl_ctx_st, PslDeleter>(context);
}

// Null when RE2 rejects the pattern or needs more than RegexMemory. Latin-1 makes each byte one
// character, so an address with bytes that are not valid UTF-8 can still be searched. Captures are
// off because the callers ask only whether there is a match.
std::unique_ptr<re2::RE2> compileRegex(std::string_view source, bool matchCase) {
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingLatin1);
    options.set_case_sensitive(matchCase);
    options.set_never_capture(true);
    options.set_log_errors(false);
    options.set_max_mem(RegexMemory);
    auto regex =
        std::make_unique<re2::RE2>(re2::StringPiece(source.data(), source.size()), options);
    if (!regex->ok())
        return nullptr;
    return regex;
}

// Lowers ASCII letters alone and keeps the length, so an offset found in the lowered address is
// also right in the original one; filterMatches() relies on this when it uses the host span with a
// case-sensitive filter. The string keeps its capacity from one request to the next.
void lowerInto(std::string_view text, std::string& out) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
}

// Each host `host` ends in at a dot, itself first.
template <typename Visit> void forEachSuffix(std::string_view host, Visit visit) {
    // For "a.b.com" the visits are "a.b.com", "b.com" and "com". An empty host gets no visit, and
    // a trailing dot ends the walk because nothing is left after it.
    while (!host.empty()) {
        visit(host);
        const std::size_t dot = host.find('.');
        if (dot == std::string_view::npos)
            break;
        host.remove_prefix(dot + 1);
    }
}

// Scratch space of a thread, so that a request allocates nothing once warm: one for the
// request, one for its page when the page's own exceptions are asked.
struct Scratch {
    std::string lower;
    std::string requestHost;
    std::string pageHost;
    std::vector<std::uint32_t> keys;
    std::vector<std::uint64_t> pageDomains;
};

// A Context keeps views and references into its scratch, so two that are alive at once need
// different ones: requests take the first, pages the second. A new Context on the same scratch
// spoils what the earlier one points to.
thread_local Scratch scratches[2];

// A host's registrable domain, as the length of the end of the host it is.
struct RegistrableMemo {
    // The list the answer came from: engines used on one thread share the memo, and an answer
    // counts only for the engine whose list gave it.
    const psl_ctx_st* psl = nullptr;
    std::string host;
    std::size_t length = 0;
};

thread_local std::array<RegistrableMemo, 64> registrableMemo;

// Picks a key's bit in the presence map. The mask works only while `bits` is a power of two, which
// markPresent() ensures by rounding the number of 64-bit words up.
std::size_t presentBit(std::uint32_t key, std::size_t bits) {
    return std::size_t((key * 0x2545F491u) >> 7) & (bits - 1);
}

// The top bits of the product choose the slot: a table of 1024 has 10 trailing zero bits, so the
// shift is 54 and the result lies in 0 to 1023. The size must be a power of two and at least 2,
// since a size of 1 would shift by 64, which C++ leaves undefined.
std::uint32_t slotOf(std::uint32_t key, std::size_t tableSize) {
    const int bits = std::countr_zero(tableSize);
    return std::uint32_t((std::uint64_t(key) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

} // namespace

// What is known of one address during one query. The lowered text and the lookup keys are made at
// once; party and page domains are worked out when a filter first asks and then kept, since many
// candidates may ask the same.
struct CompiledEngine::Context {
    const CompiledEngine& engine;
    Scratch& scratch;
    std::string_view url;
    std::string_view lower;
    HostSpan host;
    std::uint32_t typeBit = 0;
    std::string_view pageUrl;
    // -1 until asked, then 0 or 1.
    int thirdParty = -1;
    bool pageDomainsReady = false;
    bool entitiesReady = false;

    Context(const CompiledEngine& owner, Scratch& space, std::string_view address,
            std::string_view page, std::uint32_t type)
        : engine(owner)
        , scratch(space)
        , url(address)
        , typeBit(type)
        , pageUrl(page) {
        lowerInto(url, scratch.lower);
        lower = scratch.lower;
        host = findHost(lower);
        // The keys are the hashes of the host and of each host it ends in, followed by the
        // address's tokens. A filter is found only if the key chooseKey() gave it is among them,
        // so the hashing here and in the builder must stay the same.
        scratch.keys.clear();
        forEachSuffix(lower.substr(host.begin, host.end - host.begin),
                      [this](std::string_view suffix) { scratch.keys.push_back(hostKey(suffix)); });
        addressTokens(lower, scratch.keys);
        const HostSpan pageHost = findHost(page);
        lowerInto(page.substr(pageHost.begin, pageHost.end - pageHost.begin), scratch.pageHost);
    }

    std::string_view requestHost() const { return lower.substr(host.begin, host.end - host.begin); }

    bool isThirdParty() {
        if (thirdParty < 0) {
            thirdParty = 0;
            // An address without a page host counts as first-party, and equal hosts need no look
            // at the suffix list. The request host is copied to a string of its own because
            // registrable() needs a terminated string and returns a view into it.
            if (!scratch.pageHost.empty() && scratch.pageHost != requestHost()) {
                scratch.requestHost.assign(requestHost());
                thirdParty = registrable(scratch.requestHost) != registrable(scratch.pageHost);
            }
        }
        return thirdParty == 1;
    }

    std::string_view registrable(const std::string& hostName) const {
        // The same hosts come again and again (a page's own, its CDNs, the trackers): the
        // thread remembers the last answers.
        RegistrableMemo& memo = registrableMemo[hostKey(hostName) % registrableMemo.size()];
        if (memo.psl != engine.psl_.get() || memo.host != hostName) {
            // With no suffix list, or with no registrable domain in the host, as when it is itself
            // a public suffix, the whole host stands for its domain. Storing the length instead of
            // the pointer lets a later call with another string of the same text use the answer.
            const char* domain =
                engine.psl_ ? psl_registrable_domain(engine.psl_.get(), hostName.c_str()) : nullptr;
            memo.psl = engine.psl_.get();
            memo.host = hostName;
            memo.length = domain ? std::strlen(domain) : hostName.size();
        }
        return std::string_view(hostName).substr(hostName.size() - memo.length);
    }

    // The hashes of the page's host and of each host it ends in; with `entities`, also those
    // of the names before its public suffix ("google.*" for www.google.co.uk).
    const std::vector<std::uint64_t>& pageDomains(bool entities) {
        std::vector<std::uint64_t>& domains = scratch.pageDomains;
        if (!pageDomainsReady) {
            domains.clear();
            forEachSuffix(scratch.pageHost, [&domains](std::string_view suffix) {
                domains.push_back(domainHash(suffix));
            });
            pageDomainsReady = true;
        }
        // Entity hashes are added behind the plain ones and stay there for later calls, even those
        // that do not ask for them. That changes no result, since such a hash equals only an entry
        // written with ".*".
        if (entities && !entitiesReady) {
            entitiesReady = true;
            const std::string_view domain = registrable(scratch.pageHost);
            const std::size_t dot = domain.find('.');
            if (dot != std::string_view::npos) {
                const std::size_t suffix = domain.size() - dot; // ".co.uk"
                const std::string_view name =
                    std::string_view(scratch.pageHost).substr(0, scratch.pageHost.size() - suffix);
                std::string entity;
                forEachSuffix(name, [&](std::string_view part) {
                    entity.assign(part);
                    entity += ".*";
                    domains.push_back(domainHash(entity));
                });
            }
        }
        return domains;
    }
};

CompiledEngine::CompiledEngine()
    : psl_(publicSuffixes()) {}
CompiledEngine::~CompiledEngine() = default;

// Tells whether a rule limited to certain domains applies to the page. An entry is the domain's
// hash shifted left by one, with the low bit set for a negated domain: hash 5 gives 10 when wanted
// and 11 when negated. The range must be sorted, which addDomains() does.
bool CompiledEngine::domainsMatch(std::uint32_t first, std::uint32_t count, Context& context,
                                  bool entities) const {
    const std::uint64_t* begin = domains_.data() + first;
    const std::uint64_t* end = begin + count;
    const std::vector<std::uint64_t>& page = context.pageDomains(entities);
    bool wanted = false;
    bool hit = false;
    // One entry that is not negated is enough to limit the rule to the domains it names. With
    // negated entries alone, or none, the rule applies wherever no negated domain is hit.
    for (const std::uint64_t* entry = begin; entry != end && !wanted; ++entry)
        wanted = !(*entry & 1);
    for (std::uint64_t domain : page) {
        const std::uint64_t key = domain << 1;
        const std::uint64_t* found = std::lower_bound(begin, end, key);
        // The shift drops the hash's top bit, so both sides are compared after shifting back. The
        // search for 10 may land on 11 when only the negated entry exists, hence the look at the
        // low bit.
        if (found != end && (*found >> 1) == (key >> 1)) {
            // A negated domain wins at whatever level it is met: a rule for example.com but not
            // shop.example.com is refused on shop.example.com, although the page also ends in
            // example.com.
            if (*found & 1)
                return false;
            hit = true;
            if (found + 1 != end && found[1] == (key | 1))
                return false;
        }
    }
    return !wanted || hit;
}

// The full test of a candidate. Sharing a key with the address proves nothing by itself, as
// different words may have the same hash, so type, party, domains and pattern are all checked
// here. The cheap tests stand first and the pattern or regex last.
bool CompiledEngine::filterMatches(const Filter& filter, Context& context) const {
    if (!(filter.types & context.typeBit))
        return false;
    if (filter.flags & (ThirdParty | FirstParty)) {
        const bool third = context.isThirdParty();
        if (third ? (filter.flags & FirstParty) : (filter.flags & ThirdParty))
            return false;
    }
    if (filter.domainCount &&
        !domainsMatch(filter.domains, filter.domainCount, context, filter.flags & HasEntity))
        return false;
    const std::string_view text = (filter.flags & MatchCase) ? context.url : context.lower;
    if (filter.flags & Regex) {
        return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()),
                                      *regexes_[filter.regex]);
    }
    const std::string_view pattern = string(filter.pattern, filter.patternLength);
    const bool toEnd = filter.flags & EndAnchor;
    if (filter.flags & HostAnchor) {
        const HostSpan host = context.host;
        // A host-anchored pattern may begin only where a label of the host begins: for
        // "ads.example.com" it is tried at "ads", "example" and "com". The loop stops at the
        // host's end, so a dot in the path is not taken for a label.
        for (std::size_t at = host.begin; at < host.end;) {
            if (patternMatches(pattern, text, at, false, toEnd))
                return true;
            const std::size_t dot = text.find('.', at);
            if (dot == std::string_view::npos || dot + 1 >= host.end)
                break;
            at = dot + 1;
        }
        return false;
    }
    return patternMatches(pattern, text, 0, !(filter.flags & StartAnchor), toEnd);
}

// Offers `visit` the filters that might match, those under the address's keys first and then those
// without a key. It stops and returns true as soon as `visit` does; a visitor that wants to see
// them all returns false throughout.
template <typename Visit>
static bool visitCandidates(const CompiledEngine::Index& index,
                            const std::vector<std::uint32_t>& keys, Visit visit) {
    if (!index.table.empty()) {
        const std::size_t mask = index.table.size() - 1;
        const std::size_t bits = index.present.size() * 64;
        for (std::uint32_t key : keys) {
            const std::size_t bit = presentBit(key, bits);
            // Most keys of an address have no filter, and a clear bit says so without touching the
            // larger table. A set bit may belong to another key, so the table still decides.
            if (!(index.present[bit / 64] >> (bit % 64) & 1))
                continue;
            // Linear probing from the key's slot, wrapping at the end of the table. An empty slot,
            // marked by key 0, means the key is absent; without at least one such slot the loop
            // would not end, so makeIndex() leaves half the table free and the cache check insists
            // on one.
            for (std::size_t slot = slotOf(key, index.table.size());; slot = (slot + 1) & mask) {
                const CompiledEngine::Bucket& bucket = index.table[slot];
                if (bucket.key == 0)
                    break;
                if (bucket.key != key)
                    continue;
                for (std::uint32_t i = 0; i < bucket.count; ++i) {
                    if (visit(index.ids[bucket.begin + i]))
                        return true;
                }
                break;
            }
        }
    }
    for (std::uint32_t id : index.untokened) {
        if (visit(id))
            return true;
    }
    return false;
}

// The first matching filter that carries all of `flagsWanted`, or null; 0 asks for no flag. First
// means first in index order, by key and then by id, which need not be the order of the lists when
// several filters match.
const CompiledEngine::Filter* CompiledEngine::find(Which which, Context& context,
                                                   std::uint32_t flagsWanted) const {
    const Filter* found = nullptr;
    visitCandidates(indexes_[int(which)], context.scratch.keys, [&](std::uint32_t id) {
        const Filter& filter = filters_[id];
        if ((filter.flags & flagsWanted) == flagsWanted && filterMatches(filter, context)) {
            found = &filter;
            return true;
        }
        return false;
    });
    return found;
}

// Decides on a request in order of strength: important filters, then ordinary blocking ones, then
// the exceptions to them. The text handed back is that of the filter that settled the matter.
Decision CompiledEngine::match(const Request& request) const {
    Context context(*this, scratches[0], request.url, request.pageUrl, typeBit(request.type));
    auto text = [this](const Filter* filter) { return string(filter->text, filter->textLength); };
    if (const Filter* important = find(Which::Important, context, 0)) {
        // An important filter yields only to an exception that is itself marked important.
        // Ordinary exceptions and those for the whole page are not consulted.
        if (const Filter* exception = find(Which::Exceptions, context, Important))
            return {false, text(exception)};
        return {true, text(important)};
    }
    // Exceptions are searched only after a filter has blocked, so a request that nothing blocks is
    // spared those lookups.
    const Filter* blocking = find(Which::Blocking, context, 0);
    if (!blocking)
        return {};
    if (const Filter* exception = find(Which::Exceptions, context, 0))
        return {false, text(exception)};
    if (!request.pageUrl.empty() && !indexes_[int(Which::PageExceptions)].ids.empty()) {
        // Here the page's own address is the one matched, as a document and with itself as its
        // page, so it counts as first-party. It takes the second scratch because the request's
        // context still points into the first.
        Context page(*this, scratches[1], request.pageUrl, request.pageUrl,
                     typeBit(RequestType::Document));
        if (const Filter* exception = find(Which::PageExceptions, page, DocumentWide))
            return {false, text(exception)};
    }
    return {true, text(blocking)};
}

// The bits of whatever the exceptions switch off on this page. Other than in find(), the walk goes
// through all candidates, because one exception may switch off generic hiding and another specific
// hiding, and the result joins them.
std::uint32_t CompiledEngine::pageSwitches(std::string_view pageUrl) const {
    if (indexes_[int(Which::PageExceptions)].ids.empty() &&
        indexes_[int(Which::PageExceptions)].untokened.empty())
        return 0;
    Context page(*this, scratches[1], pageUrl, pageUrl,
                 typeBit(RequestType::Document) | ElemHideBit | GenericHideBit | SpecificHideBit);
    std::uint32_t switches = 0;
    visitCandidates(indexes_[int(Which::PageExceptions)], page.scratch.keys, [&](std::uint32_t id) {
        const Filter& filter = filters_[id];
        if (filterMatches(filter, page)) {
            switches |= filter.types & page.typeBit;
            // An exception for the whole document ends element hiding as well, even if its own
            // types do not name it.
            if (filter.flags & DocumentWide)
                switches |= ElemHideBit;
        }
        return false;
    });
    return switches;
}

namespace {

// Appends the selectors in rules of at most SelectorsPerBlock: 1200 of them make blocks of 500,
// 500 and 200. Within a block they are joined by commas, and the last one brings the declaration.
// No selectors, no text.
void appendBlocks(std::string& sheet, const std::vector<std::string_view>& selectors) {
    for (std::size_t i = 0; i < selectors.size(); i += SelectorsPerBlock) {
        const std::size_t end = std::min(selectors.size(), i + SelectorsPerBlock);
        for (std::size_t j = i; j < end; ++j) {
            sheet += selectors[j];
            sheet += j + 1 < end ? ", " : " { display: none !important }\n";
        }
    }
}

} // namespace

// Renders the generic sheet once, so that a page without exceptions can simply copy it. It must
// run after the strings, selectors and generic list are complete, and again if they change.
void CompiledEngine::prepareHiding() {
    std::vector<std::string_view> generic;
    generic.reserve(genericSelectors_.size());
    for (std::uint32_t id : genericSelectors_)
        generic.push_back(string(selectors_[id].text, selectors_[id].length));
    genericSheet_.clear();
    appendBlocks(genericSheet_, generic);
}

// Builds the sheet for one page: generic selectors first, then those chosen for the page. It is
// empty when hiding is switched off altogether. The switches are read before the page's context is
// made, as both use the second scratch.
std::string CompiledEngine::hidingStyleSheet(std::string_view pageUrl) const {
    const std::uint32_t switches = pageSwitches(pageUrl);
    if (switches & ElemHideBit)
        return {};
    Context page(*this, scratches[1], pageUrl, pageUrl, typeBit(RequestType::Document));
    const std::vector<std::uint64_t> domains = page.pageDomains(true);

    std::vector<std::uint64_t> excepted;
    for (std::uint64_t domain : domains) {
        // The probe's second member plays no part: the comparison looks at the domain alone, so
        // the range holds each selector excepted for that domain. It needs the order
        // finishHiding() sets up.
        auto range = std::equal_range(
            hidingExceptions_.begin(), hidingExceptions_.end(), HidingException{domain, 0},
            [](const HidingException& a, const HidingException& b) { return a.domain < b.domain; });
        for (auto it = range.first; it != range.second; ++it)
            excepted.push_back(it->selector);
    }
    std::sort(excepted.begin(), excepted.end());
    auto isExcepted = [&excepted](std::uint64_t hash) {
        return std::binary_search(excepted.begin(), excepted.end(), hash);
    };

    std::vector<std::string_view> chosen;
    std::unordered_set<std::uint64_t> seen;
    auto choose = [&](std::uint32_t ruleId) {
        const HidingRule& rule = hidingRules_[ruleId];
        const Selector& selector = selectors_[rule.selector];
        if (isExcepted(selector.hash) || seen.count(selector.hash))
            return;
        if (!domainsMatch(rule.domains, rule.domainCount, page, true))
            return;
        seen.insert(selector.hash);
        chosen.push_back(string(selector.text, selector.length));
    };
    if (!(switches & SpecificHideBit)) {
        for (std::uint64_t domain : domains) {
            auto range = std::equal_range(
                keyedRules_.begin(), keyedRules_.end(), KeyedRule{domain, 0, 0},
                [](const KeyedRule& a, const KeyedRule& b) { return a.domain < b.domain; });
            for (auto it = range.first; it != range.second; ++it)
                choose(it->rule);
        }
    }
    std::string sheet;
    // Rules that name only negated domains count as generic: they apply to all pages but a few, so
    // they are dropped together with the plain generic selectors.
    if (!(switches & GenericHideBit)) {
        for (std::uint32_t rule : unkeyedRules_)
            choose(rule);
        // The prepared sheet fits only if nothing is excepted here. Otherwise it is put together
        // anew without the excepted selectors, since they cannot be cut out of the finished text.
        if (excepted.empty()) {
            sheet = genericSheet_;
        } else {
            std::vector<std::string_view> generic;
            for (std::uint32_t id : genericSelectors_) {
                if (!isExcepted(selectors_[id].hash))
                    generic.push_back(string(selectors_[id].text, selectors_[id].length));
            }
            appendBlocks(sheet, generic);
        }
    }
    appendBlocks(sheet, chosen);
    return sheet;
}

template <typename T> static std::size_t bytesOf(const std::vector<T>& items) {
    return items.capacity() * sizeof(T);
}

// An estimate. It counts the capacity of the arrays, not the part in use, and puts 16 bytes on
// each instruction of a regex's programs.
std::size_t CompiledEngine::memoryBytes() const {
    std::size_t total = sizeof(*this) + strings_.capacity() + genericSheet_.capacity();
    total += bytesOf(filters_) + bytesOf(domains_) + bytesOf(regexFilters_) + bytesOf(regexes_);
    for (const Index& index : indexes_)
        total += bytesOf(index.table) + bytesOf(index.ids) + bytesOf(index.untokened) +
                 bytesOf(index.present);
    total += bytesOf(selectors_) + bytesOf(genericSelectors_) + bytesOf(hidingRules_) +
             bytesOf(keyedRules_) + bytesOf(unkeyedRules_) + bytesOf(hidingExceptions_);
    for (const auto& regex : regexes_) {
        // RE2 keeps a forward and a reverse program, and its DFA caches beside them.
        total += sizeof(re2::RE2) + regex->pattern().size() +
                 std::size_t(regex->ProgramSize() + regex->ReverseProgramSize()) * 16;
    }
    for (const ListStats& stats : stats_)
        total += sizeof(stats) + stats.name.capacity();
    return total;
}

// Compiles the regexes in the order of regexFilters_, so that a filter's `regex` number is its
// place in both arrays. After a failure regexes_ is left short and the engine must not be queried;
// fromBytes() then discards it.
bool CompiledEngine::compileRegexes(std::string* error) {
    regexes_.clear();
    regexes_.reserve(regexFilters_.size());
    for (std::uint32_t id : regexFilters_) {
        const Filter& filter = filters_[id];
        auto regex =
            compileRegex(string(filter.pattern, filter.patternLength), filter.flags & MatchCase);
        if (!regex) {
            if (error)
                *error = "кэш повреждён: регулярное выражение не компилируется";
            return false;
        }
        regexes_.push_back(std::move(regex));
    }
    return true;
}

// Rebuilds the presence map from the finished table. A table of 1024 slots asks for 2048 / 64 + 1
// = 33 words, rounded up to 64, which gives 4096 bits. The map is not saved, so it is made again
// after loading.
void CompiledEngine::markPresent(Index& index) {
    index.present.assign(index.table.size() * 2 / 64 + 1, 0);
    index.present.resize(std::bit_ceil(index.present.size()));
    const std::size_t bits = index.present.size() * 64;
    for (const Bucket& bucket : index.table) {
        if (bucket.key != 0) {
            const std::size_t bit = presentBit(bucket.key, bits);
            index.present[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    }
}

// Fills an empty index from two parallel lists: keys[i] is the key of filter ids[i], and key 0
// means it has none and must be tried on every address. If no filter has a key, the table stays
// empty and lookups skip it.
void CompiledEngine::makeIndex(Index& index, const std::vector<std::uint32_t>& ids,
                               const std::vector<std::uint32_t>& keys) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (keys[i] == 0)
            index.untokened.push_back(ids[i]);
        else
            keyed.emplace_back(keys[i], ids[i]);
    }
    // Sorting by key and then id puts the filters of one key side by side, so a bucket needs just
    // a start and a count.
    std::sort(keyed.begin(), keyed.end());
    std::vector<Bucket> buckets;
    for (const auto& [key, id] : keyed) {
        if (buckets.empty() || buckets.back().key != key)
            buckets.push_back({key, std::uint32_t(index.ids.size()), 0});
        index.ids.push_back(id);
        ++buckets.back().count;
    }
    if (buckets.empty())
        return;
    // Twice the number of buckets, rounded up to a power of two, keeps at least half the slots
    // empty: 3 buckets get a table of 8, and a single one gets 2, the least slotOf() can take.
    index.table.assign(std::bit_ceil(buckets.size() * 2), Bucket{});
    const std::size_t mask = index.table.size() - 1;
    for (const Bucket& bucket : buckets) {
        std::size_t slot = slotOf(bucket.key, index.table.size());
        while (index.table[slot].key != 0)
            slot = (slot + 1) & mask;
        index.table[slot] = bucket;
    }
    markPresent(index);
}

// ---- Building from the lists' text ----

class EngineBuilder {
public:
    // Expects an engine with empty tables, and build() is to run once: filter ids are counted from
    // 0 and must agree with the positions in the list of candidate keys.
    explicit EngineBuilder(CompiledEngine& engine)
        : engine_(engine) {}

    void build(const std::vector<ListText>& lists);

private:
    // A parsed network filter that waits until all lists are read, because a later line, even in
    // another list, may cancel it. `text` points into the caller's list text; `list` tells whose
    // counts to correct.
    struct Pending {
        NetworkFilterSyntax syntax;
        std::string_view text;
        std::size_t list = 0;
    };

    // Gives an offset, not a view, because the string moves in memory as it grows.
    std::uint32_t addString(std::string_view text) {
        const std::uint32_t at = std::uint32_t(engine_.strings_.size());
        engine_.strings_ += text;
        return at;
    }
    // Appends a rule's domains in the form domainsMatch() reads and returns where they start; the
    // caller keeps the count. Only the new stretch is sorted, so the ranges handed out before stay
    // as they are.
    std::uint32_t addDomains(const std::vector<DomainEntry>& domains) {
        const std::uint32_t at = std::uint32_t(engine_.domains_.size());
        for (const DomainEntry& domain : domains)
            engine_.domains_.push_back(domainHash(domain.name) << 1 | (domain.negated ? 1 : 0));
        std::sort(engine_.domains_.begin() + at, engine_.domains_.end());
        return at;
    }
    std::uint32_t chooseKey(const CompiledEngine::Filter& filter,
                            const std::vector<std::uint32_t>& candidates);
    void addHiding(const HidingRuleSyntax& rule);
    void finishHiding();

    CompiledEngine& engine_;
    // How many filters could be filed under each key. Tokens and host keys are counted in one map
    // because they share one index.
    std::unordered_map<std::uint32_t, std::uint32_t> tokenUse_;
    std::unordered_map<std::uint64_t, std::uint32_t> selectorIds_;
    // Exceptions without a domain and generic selectors are gathered here until the end, since an
    // exception may stand after the rule it lifts or in another list.
    std::unordered_set<std::uint64_t> genericExceptions_;
    std::vector<std::uint32_t> genericCandidates_;
};

namespace {

// Tokens found in nearly every address, which would put a filter in front of every request.
bool isCommonToken(std::uint32_t token) {
    static const std::unordered_set<std::uint32_t> common = [] {
        std::unordered_set<std::uint32_t> set;
        for (std::string_view word :
             {"http",   "https", "www", "com",    "net",    "org",   "js",  "css",
              "html",   "php",   "png", "jpg",    "gif",    "json",  "api", "cdn",
              "static", "min",   "img", "images", "assets", "ru",    "de",  "uk",
              "co",     "io",    "v1",  "v2",     "en",     "index", "wp",  "content"})
            set.insert(tokenHash(word));
        return set;
    }();
    return common.count(token) > 0;
}

// The key of the host a pattern starts with, or 0 if the pattern does not fix the host's end.
// "example.com^" and "example.com/ads" give the key of example.com; "example.com" alone gives 0,
// as it also matches example.community. An uppercase letter stops the scan and so gives 0 too.
std::uint32_t hostKeyOf(std::string_view pattern) {
    std::size_t end = 0;
    while (end < pattern.size()) {
        const char c = pattern[end];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_'))
            break;
        ++end;
    }
    if (end == 0 || pattern[0] == '.' || end == pattern.size())
        return 0;
    const char next = pattern[end];
    if (next != '^' && next != '/' && next != ':')
        return 0;
    return hostKey(pattern.substr(0, end));
}

} // namespace

// Returns 0 when the filter offers no key at all, which sends it to the untokened list. The counts
// must be complete across the lists before the first call.
std::uint32_t EngineBuilder::chooseKey(const CompiledEngine::Filter& filter,
                                       const std::vector<std::uint32_t>& candidates) {
    // The rarest of its tokens and, for a filter anchored at a host, the host itself: a
    // whole-host filter is found by its host alone, one with a path often by a rarer token.
    std::uint32_t best = 0;
    std::uint64_t bestWeight = std::numeric_limits<std::uint64_t>::max();
    if (filter.flags & HostAnchor) {
        if (const std::uint32_t key =
                hostKeyOf(engine_.string(filter.pattern, filter.patternLength))) {
            best = key;
            bestWeight = tokenUse_[key];
        }
    }
    for (std::uint32_t token : candidates) {
        std::uint64_t weight = tokenUse_[token];
        if (isCommonToken(token))
            weight += 100000;
        // The comparison is strict, so the host key wins a tie. If the host is used 40 times and a
        // token 3 times, the token is taken; a common token used twice weighs 100002 and loses,
        // but it still serves when there is nothing else.
        if (weight < bestWeight) {
            bestWeight = weight;
            best = token;
        }
    }
    return best;
}

void EngineBuilder::addHiding(const HidingRuleSyntax& rule) {
    // The hash of its text is a selector's identity from here on: equal selectors share one entry,
    // and exceptions name the selector by this hash.
    const std::uint64_t hash = domainHash(rule.selector);
    auto [it, added] = selectorIds_.try_emplace(hash, std::uint32_t(engine_.selectors_.size()));
    if (added) {
        engine_.selectors_.push_back(
            {addString(rule.selector), std::uint32_t(rule.selector.size()), hash});
    }
    const std::uint32_t selector = it->second;
    const bool anyWanted = std::any_of(rule.domains.begin(), rule.domains.end(),
                                       [](const DomainEntry& d) { return !d.negated; });
    if (rule.exception) {
        if (rule.domains.empty()) {
            genericExceptions_.insert(hash);
            return;
        }
        // One entry per domain, looked up by the page's domains when its sheet is built.
        for (const DomainEntry& domain : rule.domains) {
            if (!domain.negated)
                engine_.hidingExceptions_.push_back({domainHash(domain.name), hash});
        }
        return;
    }
    if (rule.domains.empty()) {
        genericCandidates_.push_back(selector);
        return;
    }
    const std::uint32_t ruleId = std::uint32_t(engine_.hidingRules_.size());
    engine_.hidingRules_.push_back(
        {selector, addDomains(rule.domains), std::uint32_t(rule.domains.size())});
    // With negated domains alone there is no domain to look the rule up by, so it goes to the list
    // that is tried on every page.
    if (!anyWanted) {
        engine_.unkeyedRules_.push_back(ruleId);
        return;
    }
    // The rule is filed under each domain it names, and its negated ones are left to
    // domainsMatch(): a rule for example.com but not shop.example.com is found on both and refused
    // on the latter.
    for (const DomainEntry& domain : rule.domains) {
        if (!domain.negated)
            engine_.keyedRules_.push_back({domainHash(domain.name), ruleId, 0});
    }
}

// Runs after the last list, when the domain-less exceptions are known. They remove their selector
// from the generic, keyed and unkeyed lists alike. hidingRules_ itself is left whole, because the
// lists refer to it by position.
void EngineBuilder::finishHiding() {
    auto excepted = [this](std::uint32_t selector) {
        return genericExceptions_.count(engine_.selectors_[selector].hash) > 0;
    };
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t selector : genericCandidates_) {
        if (!excepted(selector) && seen.insert(selector).second)
            engine_.genericSelectors_.push_back(selector);
    }
    std::erase_if(engine_.keyedRules_, [&](const CompiledEngine::KeyedRule& keyed) {
        return excepted(engine_.hidingRules_[keyed.rule].selector);
    });
    std::erase_if(engine_.unkeyedRules_, [&](std::uint32_t rule) {
        return excepted(engine_.hidingRules_[rule].selector);
    });
    // The lookup by domain needs this order, and the cache check refuses tables without it.
    // Ordering by rule within a domain keeps the rules as the lists had them.
    std::sort(engine_.keyedRules_.begin(), engine_.keyedRules_.end(),
              [](const auto& a, const auto& b) {
                  return a.domain != b.domain ? a.domain < b.domain : a.rule < b.rule;
              });
    std::sort(engine_.hidingExceptions_.begin(), engine_.hidingExceptions_.end(),
              [](const auto& a, const auto& b) {
                  return a.domain != b.domain ? a.domain < b.domain : a.selector < b.selector;
              });
    engine_.prepareHiding();
}

// Works in passes: read all lines, store the filters that remain and count their possible keys,
// then choose a key for each and build the indexes. The counts and the cancelled filters are not
// known before the pass ahead has ended.
void EngineBuilder::build(const std::vector<ListText>& lists) {
    std::vector<Pending> pending;
    std::unordered_set<std::string> badfilters;
    for (std::size_t list = 0; list < lists.size(); ++list) {
        ListStats stats;
        stats.name = lists[list].name;
        std::string_view text = lists[list].text;
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        while (!text.empty()) {
            // The last line may lack its newline: find() then gives npos, which is cut to the
            // text's size, and the removal below is limited the same way so that it does not run
            // past the end.
            const std::size_t end = std::min(text.find('\n'), text.size());
            std::string_view line = text.substr(0, end);
            text.remove_prefix(std::min(end + 1, text.size()));
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            ParsedLine parsed = parseFilterLine(line);
            if (parsed.kind != LineKind::Comment &&
                engine_.strings_.size() + line.size() >
                    std::numeric_limits<std::uint32_t>::max() / 2)
                parsed.kind = LineKind::Skipped; // lists beyond 2 GB: the rest is left out
            switch (parsed.kind) {
            case LineKind::Comment:
                break;
            case LineKind::Skipped:
                ++stats.skipped;
                break;
            case LineKind::Hiding:
                addHiding(parsed.hiding);
                ++stats.hidingRules;
                break;
            case LineKind::Network: {
                while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                    line.remove_prefix(1);
                while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                    line.remove_suffix(1);
                // Such a line cancels another filter and never becomes one itself. Its target is
                // compared below with the trimmed text of every waiting filter, so its place among
                // the lists does not matter.
                if (parsed.network.flags & Badfilter) {
                    badfilters.insert(parsed.network.badfilterTarget);
                    ++stats.networkFilters;
                    break;
                }
                if (parsed.network.flags & Regex) {
                    // A trial run whose result is thrown away: a regex RE2 cannot take is counted
                    // as skipped here and gets no filter id.
                    if (!compileRegex(parsed.network.pattern, parsed.network.flags & MatchCase)) {
                        ++stats.skipped;
                        break;
                    }
                }
                pending.push_back({std::move(parsed.network), line, list});
                ++stats.networkFilters;
                break;
            }
            }
        }
        engine_.stats_.push_back(std::move(stats));
    }

    // The filters, their tokens counted across every list before each chooses its rarest.
    std::vector<std::vector<std::uint32_t>> candidates;
    candidates.reserve(pending.size());
    std::vector<std::uint32_t> ids[int(CompiledEngine::Which::Count)];
    for (Pending& item : pending) {
        if (!badfilters.empty() && badfilters.count(std::string(item.text))) {
            --engine_.stats_[item.list].networkFilters;
            ++engine_.stats_[item.list].skipped;
            continue;
        }
        const NetworkFilterSyntax& syntax = item.syntax;
        CompiledEngine::Filter filter;
        filter.text = addString(item.text);
        filter.textLength = std::uint32_t(item.text.size());
        // A pattern that stands word for word in the filter's line is not stored twice. If the
        // line is "||ads.example^" and the pattern "ads.example^", it is found at 2 and points two
        // bytes into the line. A pattern the parser changed gets a copy of its own.
        const std::size_t inText = item.text.find(syntax.pattern);
        if (inText != std::string_view::npos) {
            filter.pattern = filter.text + std::uint32_t(inText);
        } else {
            filter.pattern = addString(syntax.pattern);
        }
        filter.patternLength = std::uint32_t(syntax.pattern.size());
        filter.domains = addDomains(syntax.domains);
        filter.domainCount = std::uint32_t(syntax.domains.size());
        filter.flags = syntax.flags;
        filter.types = syntax.types;
        if (syntax.flags & Regex) {
            // The number noted is the id this filter is about to receive, so this has to come
            // before the filter is appended.
            filter.regex = std::uint32_t(engine_.regexFilters_.size());
            engine_.regexFilters_.push_back(std::uint32_t(engine_.filters_.size()));
        }
        // A key is of use only if every address the filter matches yields it too; otherwise the
        // index would miss the match. The anchors are passed along because they tell whether the
        // pattern's ends are fixed.
        std::vector<std::uint32_t> tokens;
        if (syntax.flags & Regex) {
            regexTokens(syntax.pattern, tokens);
        } else {
            patternTokens(syntax.pattern, syntax.flags & (HostAnchor | StartAnchor),
                          syntax.flags & EndAnchor, tokens);
        }
        for (std::uint32_t token : tokens)
            ++tokenUse_[token];
        if (syntax.flags & HostAnchor) {
            if (const std::uint32_t key = hostKeyOf(syntax.pattern))
                ++tokenUse_[key];
        }
        // Appended together with the filter and skipped together for cancelled ones, so
        // candidates[id] belongs to filters_[id].
        candidates.push_back(std::move(tokens));
        engine_.filters_.push_back(filter);
    }
    std::vector<std::uint32_t> keys[int(CompiledEngine::Which::Count)];
    for (std::uint32_t id = 0; id < engine_.filters_.size(); ++id) {
        const CompiledEngine::Filter& filter = engine_.filters_[id];
        const std::uint32_t key = chooseKey(filter, candidates[id]);
        auto add = [&](CompiledEngine::Which which) {
            ids[int(which)].push_back(id);
            keys[int(which)].push_back(key);
        };
        // An exception that concerns a whole page is filed twice: among the exceptions for the
        // request itself, and in the smaller index asked with the page's address. A filter that
        // blocks goes to just one index.
        if (filter.flags & Exception) {
            add(CompiledEngine::Which::Exceptions);
            if (filter.flags & DocumentWide ||
                filter.types & (ElemHideBit | GenericHideBit | SpecificHideBit))
                add(CompiledEngine::Which::PageExceptions);
        } else {
            add(filter.flags & Important ? CompiledEngine::Which::Important
                                         : CompiledEngine::Which::Blocking);
        }
    }
    for (int which = 0; which < int(CompiledEngine::Which::Count); ++which)
        engine_.makeIndex(engine_.indexes_[which], ids[which], keys[which]);
    // Each pattern has already passed the trial above with the same options, so no error text is
    // asked for.
    engine_.compileRegexes(nullptr);
    finishHiding();
    engine_.strings_.shrink_to_fit();
    engine_.filters_.shrink_to_fit();
    engine_.domains_.shrink_to_fit();
}

// The lists' text is needed only during the call, as everything kept is copied into the engine.
// The result is const because queries depend on offsets and a sheet prepared at the end.
std::shared_ptr<const CompiledEngine>
CompiledEngine::fromLists(const std::vector<ListText>& lists) {
    auto engine = std::make_shared<CompiledEngine>();
    EngineBuilder(*engine).build(lists);
    return engine;
}

// ---- The compiled form ----

namespace {

// Writes values as they lie in memory, in the machine's own byte order and struct layout. Lists
// and texts are preceded by a 64-bit count: three 32-bit ids take 8 + 12 = 20 bytes.
class Writer {
public:
    void raw(const void* data, std::size_t size) {
        if (size > 0)
            out.append(static_cast<const char*>(data), size);
    }
    template <typename T> void value(T item) {
        static_assert(std::is_trivially_copyable_v<T>);
        raw(&item, sizeof item);
    }
    template <typename T> void items(const std::vector<T>& list) {
        static_assert(std::is_trivially_copyable_v<T>);
        value(std::uint64_t(list.size()));
        raw(list.data(), list.size() * sizeof(T));
    }
    void text(std::string_view part) {
        value(std::uint64_t(part.size()));
        raw(part.data(), part.size());
    }
    std::string out;
};

// Reads back what Writer wrote, in the same order. A read that would pass the end returns false,
// after which the values read so far are not to be used.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : in_(bytes) {}
    bool raw(void* data, std::size_t size) {
        if (size > in_.size())
            return false;
        if (size > 0)
            std::memcpy(data, in_.data(), size);
        in_.remove_prefix(size);
        return true;
    }
    template <typename T> bool value(T& item) { return raw(&item, sizeof item); }
    template <typename T> bool items(std::vector<T>& list) {
        std::uint64_t count = 0;
        // Dividing the bytes left, instead of multiplying the count, cannot overflow, and it stops
        // a damaged count before any memory is reserved for it.
        if (!value(count) || count > in_.size() / sizeof(T))
            return false;
        list.resize(std::size_t(count));
        return raw(list.data(), std::size_t(count) * sizeof(T));
    }
    bool text(std::string& part) {
        std::uint64_t size = 0;
        if (!value(size) || size > in_.size())
            return false;
        part.assign(in_.data(), std::size_t(size));
        in_.remove_prefix(std::size_t(size));
        return true;
    }
    bool done() const { return in_.empty(); }

private:
    std::string_view in_;
};

// Whether `length` items from `at` lie inside `size`. Subtracting after the first test avoids a
// sum that could wrap: 90 and 20 in 100 fails because 20 is more than the 10 left, while 100 and 0
// passes.
bool within(std::uint64_t at, std::uint64_t length, std::uint64_t size) {
    return at <= size && length <= size - at;
}

} // namespace

class EngineReader {
public:
    // Writes only what cannot be worked out again: compiled regexes, presence maps and the generic
    // sheet are rebuilt on loading. The order here must be the order in read().
    static std::string payload(const CompiledEngine& engine) {
        Writer writer;
        writer.text(engine.strings_);
        writer.items(engine.filters_);
        writer.items(engine.domains_);
        for (const CompiledEngine::Index& index : engine.indexes_) {
            writer.items(index.table);
            writer.items(index.ids);
            writer.items(index.untokened);
        }
        writer.items(engine.regexFilters_);
        writer.items(engine.selectors_);
        writer.items(engine.genericSelectors_);
        writer.items(engine.hidingRules_);
        writer.items(engine.keyedRules_);
        writer.items(engine.unkeyedRules_);
        writer.items(engine.hidingExceptions_);
        writer.value(std::uint64_t(engine.stats_.size()));
        for (const ListStats& stats : engine.stats_) {
            writer.text(stats.name);
            writer.value(std::uint64_t(stats.networkFilters));
            writer.value(std::uint64_t(stats.hidingRules));
            writer.value(std::uint64_t(stats.skipped));
        }
        return std::move(writer.out);
    }

    // Fills an empty engine and returns null, or returns the reason for a refusal. The chain of
    // conditions stops reading at the first failure, and a half-filled engine must then be
    // dropped.
    static const char* read(CompiledEngine& engine, std::string_view bytes) {
        Reader reader(bytes);
        bool ok = reader.text(engine.strings_) && reader.items(engine.filters_) &&
                  reader.items(engine.domains_);
        for (CompiledEngine::Index& index : engine.indexes_) {
            ok = ok && reader.items(index.table) && reader.items(index.ids) &&
                 reader.items(index.untokened);
        }
        ok = ok && reader.items(engine.regexFilters_) && reader.items(engine.selectors_) &&
             reader.items(engine.genericSelectors_) && reader.items(engine.hidingRules_) &&
             reader.items(engine.keyedRules_) && reader.items(engine.unkeyedRules_) &&
             reader.items(engine.hidingExceptions_);
        std::uint64_t lists = 0;
        // Each list takes more than one byte, so a number above the size of the data is certainly
        // wrong and is refused before the loop.
        ok = ok && reader.value(lists) && lists <= bytes.size();
        for (std::uint64_t i = 0; ok && i < lists; ++i) {
            ListStats stats;
            std::uint64_t network = 0, hiding = 0, skipped = 0;
            ok = reader.text(stats.name) && reader.value(network) && reader.value(hiding) &&
                 reader.value(skipped);
            stats.networkFilters = std::size_t(network);
            stats.hidingRules = std::size_t(hiding);
            stats.skipped = std::size_t(skipped);
            engine.stats_.push_back(std::move(stats));
        }
        if (!ok || !reader.done())
            return "кэш обрезан или содержит лишние байты";
        return check(engine);
    }

private:
    // Every offset and count inside what it points into: a cache that passed its checksum
    // but not this was not written by us, and is never used.
    static const char* check(const CompiledEngine& engine) {
        const std::size_t strings = engine.strings_.size();
        const std::size_t filters = engine.filters_.size();
        for (const CompiledEngine::Filter& filter : engine.filters_) {
            if (!within(filter.text, filter.textLength, strings) ||
                !within(filter.pattern, filter.patternLength, strings) ||
                !within(filter.domains, filter.domainCount, engine.domains_.size()))
                return "кэш повреждён: фильтр указывает за его пределы";
            if ((filter.flags & Regex) &&
                (filter.regex >= engine.regexFilters_.size() ||
                 &engine.filters_[engine.regexFilters_[filter.regex]] != &filter))
                return "кэш повреждён: регулярное выражение не на своём месте";
        }
        // compileRegexes() follows these ids without a test of its own, so a wrong one has to be
        // refused here.
        for (std::uint32_t id : engine.regexFilters_) {
            if (id >= filters || !(engine.filters_[id].flags & Regex))
                return "кэш повреждён: регулярное выражение не на своём месте";
        }
        for (const CompiledEngine::Index& index : engine.indexes_) {
            const std::size_t size = index.table.size();
            // slotOf() and the probing mask work only for powers of two from 2 up; size 0 is an
            // index without keyed filters.
            if (size != 0 && (!std::has_single_bit(size) || size < 2))
                return "кэш повреждён: неверный размер индекса";
            bool empty = size == 0;
            for (const CompiledEngine::Bucket& bucket : index.table) {
                if (bucket.key == 0)
                    empty = true;
                else if (!within(bucket.begin, bucket.count, index.ids.size()))
                    return "кэш повреждён: индекс указывает за его пределы";
            }
            // A full table would keep visitCandidates() probing for ever on a key that is not in
            // it.
            if (!empty)
                return "кэш повреждён: индекс переполнен";
            for (const auto* list : {&index.ids, &index.untokened}) {
                for (std::uint32_t id : *list) {
                    if (id >= filters)
                        return "кэш повреждён: индекс ссылается на отсутствующий фильтр";
                }
            }
        }
        for (const CompiledEngine::Selector& selector : engine.selectors_) {
            if (!within(selector.text, selector.length, strings))
                return "кэш повреждён: селектор указывает за его пределы";
            // Selectors go into the style sheet unchanged, so those read from a cache must meet
            // the same condition again.
            if (!isSafeSelector(engine.string(selector.text, selector.length)))
                return "кэш повреждён: селектор нарушил бы таблицу стилей";
        }
        for (std::uint32_t id : engine.genericSelectors_) {
            if (id >= engine.selectors_.size())
                return "кэш повреждён: правило скрытия ссылается на отсутствующий селектор";
        }
        for (const CompiledEngine::HidingRule& rule : engine.hidingRules_) {
            if (rule.selector >= engine.selectors_.size() ||
                !within(rule.domains, rule.domainCount, engine.domains_.size()))
                return "кэш повреждён: правило скрытия указывает за его пределы";
        }
        for (const CompiledEngine::KeyedRule& keyed : engine.keyedRules_) {
            if (keyed.rule >= engine.hidingRules_.size())
                return "кэш повреждён: правило скрытия указывает за его пределы";
        }
        for (std::uint32_t rule : engine.unkeyedRules_) {
            if (rule >= engine.hidingRules_.size())
                return "кэш повреждён: правило скрытия указывает за его пределы";
        }
        auto byDomain = [](const auto& a, const auto& b) { return a.domain < b.domain; };
        // The lookups by domain are binary searches and would silently miss rules in an unsorted
        // table. Only the domain order matters to them, so only that is tested.
        if (!std::is_sorted(engine.keyedRules_.begin(), engine.keyedRules_.end(), byDomain) ||
            !std::is_sorted(engine.hidingExceptions_.begin(), engine.hidingExceptions_.end(),
                            byDomain))
            return "кэш повреждён: правила скрытия не упорядочены";
        return nullptr;
    }
};

// The header is the magic, the version, the caller's key with its length, the body's size and the
// body's CRC-32; the body follows. The key should stand for all that the result depends on, since
// fromBytes() accepts a cache only under the same key.
std::string CompiledEngine::save(std::string_view key) const {
    const std::string body = EngineReader::payload(*this);
    Writer writer;
    writer.raw(Magic.data(), Magic.size());
    writer.value(FormatVersion);
    writer.text(key);
    writer.value(std::uint64_t(body.size()));
    writer.value(
        std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    writer.raw(body.data(), body.size());
    return std::move(writer.out);
}

// Restores a saved engine, or returns null and puts the reason in `error` if that is given. The
// tests run from cheap to costly, and the tables are not looked at until the key, size and
// checksum agree.
std::shared_ptr<const CompiledEngine>
CompiledEngine::fromBytes(std::string_view bytes, std::string_view key, std::string* error) {
    auto fail = [error](const char* why) -> std::shared_ptr<const CompiledEngine> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!bytes.starts_with(Magic))
        return fail("это не скомпилированный кэш фильтров Velmora");
    Reader reader(bytes.substr(Magic.size()));
    std::uint32_t version = 0;
    std::string storedKey;
    std::uint64_t size = 0;
    std::uint32_t checksum = 0;
    if (!reader.value(version))
        return fail("кэш обрезан");
    // Compared before anything else is read, because another version may lay out the rest
    // differently.
    if (version != FormatVersion)
        return fail("кэш записан в другой версии формата");
    if (!reader.text(storedKey) || !reader.value(size) || !reader.value(checksum))
        return fail("кэш обрезан");
    if (storedKey != key)
        return fail("кэш собран из других списков или другой версией программы");
    // Reader does not tell its position, so the header's length is added up from its parts: with a
    // key of 10 bytes it is 8 + 4 + 8 + 10 + 8 + 4 = 42. A new header field must be added here as
    // well as in save().
    const std::size_t header = Magic.size() + sizeof version + sizeof(std::uint64_t) +
                               storedKey.size() + sizeof size + sizeof checksum;
    const std::string_view body = bytes.substr(header);
    if (body.size() != size)
        return fail(body.size() < size ? "кэш обрезан" : "в кэше лишние байты");
    if (crc32_z(0, reinterpret_cast<const Bytef*>(body.data()), body.size()) != checksum)
        return fail("кэш повреждён: контрольная сумма не совпадает");
    auto engine = std::make_shared<CompiledEngine>();
    if (const char* why = EngineReader::read(*engine, body))
        return fail(why);
    std::string regexError;
    if (!engine->compileRegexes(&regexError)) {
        if (error)
            *error = regexError;
        return nullptr;
    }
    // What was not saved is rebuilt only after the tables have passed the check, because these
    // steps follow their offsets without testing them.
    for (Index& index : engine->indexes_)
        markPresent(index);
    engine->prepareHiding();
    return engine;
}

} // namespace velmora::contentfilter
