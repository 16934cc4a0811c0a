#pragma once

// One line of an ABP-syntax filter list read into what it asks for: a network filter, an
// element-hiding rule, a comment, or a line left out (with the reason). Widget-free rules,
// shared by the engine's build and the tests.

#include "contentfilter/FilterEngine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::contentfilter {

// Bits of a filter's type mask: one per RequestType, then the page-wide exceptions.
constexpr std::uint32_t typeBit(RequestType type) {
    return 1u << unsigned(type);
}
constexpr std::uint32_t AllRequestTypes = (1u << (unsigned(RequestType::Other) + 1)) - 1;
constexpr std::uint32_t ElemHideBit = 1u << 16;
constexpr std::uint32_t GenericHideBit = 1u << 17;
constexpr std::uint32_t SpecificHideBit = 1u << 18;

enum FilterFlag : std::uint32_t {
    Exception = 1u << 0,
    Important = 1u << 1,
    MatchCase = 1u << 2,
    HostAnchor = 1u << 3,  // ||
    StartAnchor = 1u << 4, // | at the start
    EndAnchor = 1u << 5,   // | at the end
    Regex = 1u << 6,
    ThirdParty = 1u << 7,
    FirstParty = 1u << 8,
    DocumentWide = 1u << 9, // an exception for every request of the pages it matches
    Badfilter = 1u << 10,
    HasEntity = 1u << 11, // a domain of the form name.*
};

struct DomainEntry {
    std::string name; // lower case, IDN in ASCII form; "name.*" for an entity
    bool negated = false;
};

struct NetworkFilterSyntax {
    std::string pattern; // without its anchors; lower case unless match-case; a regex's body
    std::uint32_t flags = 0;
    std::uint32_t types = 0;
    std::vector<DomainEntry> domains;
    std::string badfilterTarget; // for a badfilter: the text of the filter it takes out
};

struct HidingRuleSyntax {
    std::string selector;
    std::vector<DomainEntry> domains;
    bool exception = false;
};

enum class LineKind { Comment, Network, Hiding, Skipped };

struct ParsedLine {
    LineKind kind = LineKind::Comment;
    NetworkFilterSyntax network;
    HidingRuleSyntax hiding;
    std::string_view why; // for a skipped line
};

// Lines longer than this are left out: no real filter comes near it.
constexpr std::size_t MaxLineLength = 256 * 1024;

// `line` without its line end.
ParsedLine parseFilterLine(std::string_view line);

// A comma- or bar-separated list of domains, '~' for an exception.
std::vector<DomainEntry> parseDomainList(std::string_view list, char separator);

// The selector can be put into a style sheet as it is: no braces, comments or open quotes
// that would end its rule early or swallow the rules after it.
bool isSafeSelector(std::string_view selector);

} // namespace velmora::contentfilter
