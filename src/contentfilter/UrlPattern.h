#pragma once

// The address side of the network filters: where an address's host lies, its tokens (the runs
// of letters, digits and '%' the index is keyed by), and the match of a pattern with '*' and
// '^' in time bounded by the product of the two lengths.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora::contentfilter {

struct HostSpan {
    std::size_t begin = 0;
    std::size_t end = 0; // begin == end when the address has no host
};

HostSpan findHost(std::string_view url);

constexpr bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' || (c >= 'A' && c <= 'Z');
}

// '^': anything but a letter, a digit or one of _ - . %
constexpr bool isSeparator(char c) {
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '_' || c == '-' || c == '.' || c == '%');
}

// Never 0, so that 0 marks an empty slot of the index.
constexpr std::uint32_t tokenHash(std::string_view token) {
    std::uint32_t hash = 2166136261u;
    for (char c : token)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return hash | 1u;
}

// The key of a host (and of each host the address's host ends in, at a dot): other than the
// token of the same letters.
constexpr std::uint32_t hostKey(std::string_view host) {
    std::uint32_t hash = 0x9747b28cu;
    for (char c : host)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return (hash ^ 0x5bd1e995u) | 1u;
}

constexpr std::uint64_t domainHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name)
        hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
    return hash;
}

// The hashes of every token of a lower-case address, in order (repeats kept).
void addressTokens(std::string_view lowerUrl, std::vector<std::uint32_t>& tokens);

// Does `pattern` match `text` from `from` on? `anywhere`: the match may start at any place at or
// after `from`; `toEnd`: it must end with the text.
bool patternMatches(std::string_view pattern, std::string_view text, std::size_t from,
                    bool anywhere, bool toEnd);

// The tokens of a pattern that every address it matches holds whole, as hashes.
void patternTokens(std::string_view pattern, bool startBounded, bool endBounded,
                   std::vector<std::uint32_t>& tokens);

// The same for a regex: only literal runs outside groups, bounded on both sides by a literal
// separator or an anchor; none at all when the regex has an alternative at its top.
void regexTokens(std::string_view regex, std::vector<std::uint32_t>& tokens);

} // namespace velmora::contentfilter
