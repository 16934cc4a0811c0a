/*
 * Cuts addresses, patterns and regexes into hashed tokens and matches a pattern against an
 * address. addressTokens hashes each run of token characters of an address; patternTokens and
 * regexTokens pick only the runs of a filter that a matching address must hold as whole runs, so
 * that the two sides give equal hashes. The filter side folds its runs to lower case, while
 * addressTokens hashes its input as it comes and so relies on a lower-case address. patternMatches
 * does the full comparison, character by character. No function keeps state, and tokens are
 * appended to the caller's vector without clearing it.
 */
#include "contentfilter/UrlPattern.h"

#include <string>

namespace velmora::contentfilter {

HostSpan findHost(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return {};
    std::size_t begin = scheme + 3;
    // A loop of one pass: find_first_of would search the address once for each character.
    std::size_t end = begin;
    while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#')
        ++end;
    // user:password@host
    if (const std::size_t at = url.rfind('@', end); at != std::string_view::npos && at >= begin)
        begin = at + 1;
    // An IPv6 host holds colons of its own, so it has to be dealt with before the search for a
    // port. The brackets stay in the span.
    if (begin < end && url[begin] == '[') {
        const std::size_t close = url.find(']', begin);
        if (close == std::string_view::npos || close > end)
            return {begin, end};
        return {begin, close + 1};
    }
    // The sign-in part is already behind begin, so the colon before a password cannot be taken for
    // the port's.
    const std::size_t port = url.find(':', begin);
    if (port != std::string_view::npos && port < end)
        end = port;
    return {begin, end};
}

void addressTokens(std::string_view url, std::vector<std::uint32_t>& tokens) {
    std::size_t i = 0;
    while (i < url.size()) {
        while (i < url.size() && !isTokenChar(url[i]))
            ++i;
        const std::size_t start = i;
        while (i < url.size() && isTokenChar(url[i]))
            ++i;
        if (i > start)
            tokens.push_back(tokenHash(url.substr(start, i - start)));
    }
}

// Only the last star has to be remembered, because it can take whatever an earlier one could. For
// "ad^" with anywhere set on "/load-ad/", the try at 3 fails since '-' is no separator, the jump
// finds the next 'a' at 6, and '^' then takes the '/' at 8.
bool patternMatches(std::string_view pattern, std::string_view text, std::size_t from,
                    bool anywhere, bool toEnd) {
    // The classic match of a pattern with stars: on a mismatch, the last star takes one more
    // character. `anywhere` is a star before the pattern.
    constexpr std::size_t none = std::string_view::npos;
    std::size_t p = 0;
    std::size_t t = from;
    std::size_t starP = anywhere ? 0 : none;
    std::size_t starT = from;
    // from may equal the length of the text: an empty pattern, a star or a '^' can still match
    // there.
    if (t > text.size())
        return false;
    while (true) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p == pattern.size()) {
            // When the match must end with the text but does not yet, control falls through to the
            // retry below, where the last star takes one more character.
            if (!toEnd || t == text.size())
                return true;
        } else if (t < text.size() &&
                   (pattern[p] == '^' ? isSeparator(text[t]) : pattern[p] == text[t])) {
            ++p;
            ++t;
            continue;
        } else if (t == text.size() && pattern[p] == '^') {
            ++p; // '^' also stands for the end of the address
            continue;
        }
        if (starP == none || starT >= text.size())
            return false;
        // Without a star before it, the first part of the pattern is the literal text to find:
        // jump to its next place.
        t = ++starT;
        p = starP;
        if (p < pattern.size() && pattern[p] != '^' && pattern[p] != '*') {
            const std::size_t next = text.find(pattern[p], t);
            if (next == std::string_view::npos)
                return false;
            t = starT = next;
        }
    }
}

// A star beside a run may stand for more token characters, which would make the address's run
// longer and its hash different. In "/banner/ads*" the run "banner" lies between slashes and is
// kept, while "ads" is dropped. At the pattern's own two ends the caller's flags decide.
void patternTokens(std::string_view pattern, bool startBounded, bool endBounded,
                   std::vector<std::uint32_t>& tokens) {
    std::size_t i = 0;
    while (i < pattern.size()) {
        while (i < pattern.size() && !isTokenChar(pattern[i]))
            ++i;
        const std::size_t start = i;
        while (i < pattern.size() && isTokenChar(pattern[i]))
            ++i;
        if (i == start)
            break;
        const bool left = start == 0 ? startBounded : pattern[start - 1] != '*';
        const bool right = i == pattern.size() ? endBounded : pattern[i] != '*';
        if (left && right) {
            std::string token(pattern.substr(start, i - start));
            for (char& c : token) {
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            }
            tokens.push_back(tokenHash(token));
        }
    }
}

// The first pass sorts the regex into pieces, the second collects the bounded runs. Each early
// return lies in the first pass, so it leaves tokens as they were. In "^https?:\/\/ads\." the run
// "http" is followed by an optional 's' and is dropped, while "ads" stands between '/' and '.' and
// is kept.
void regexTokens(std::string_view regex, std::vector<std::uint32_t>& tokens) {
    // The regex as a row of pieces: a token character, a literal separator, an anchor, or
    // anything else (which bounds nothing).
    enum class Piece { Token, Separator, Anchor, Other };
    std::vector<std::pair<Piece, char>> pieces;
    int depth = 0;
    for (std::size_t i = 0; i < regex.size(); ++i) {
        const char c = regex[i];
        if (c == '|' && depth == 0)
            return;
        if (c == '\\') {
            if (++i == regex.size())
                return;
            const char escaped = regex[i];
            // An escaped letter or digit, as in \d or \b, does not stand for itself, so it bounds
            // nothing; escaped punctuation is the literal character.
            const bool literal = !isTokenChar(escaped);
            if (depth == 0)
                pieces.emplace_back(literal ? Piece::Separator : Piece::Other, escaped);
            continue;
        }
        if (c == '[') {
            // A class: up to its closing bracket, a leading ']' and escapes included.
            std::size_t j = i + 1;
            if (j < regex.size() && regex[j] == '^')
                ++j;
            if (j < regex.size() && regex[j] == ']')
                ++j;
            while (j < regex.size() && regex[j] != ']') {
                if (regex[j] == '\\')
                    ++j;
                ++j;
            }
            i = j;
            if (depth == 0)
                pieces.emplace_back(Piece::Other, 0);
            continue;
        }
        if (c == '(') {
            ++depth;
            continue;
        }
        if (c == ')') {
            if (--depth < 0)
                return;
            // A whole group becomes one unknown piece, added at its closing bracket, so that a
            // quantifier after the group changes this piece and not the literal before the group.
            if (depth == 0)
                pieces.emplace_back(Piece::Other, 0);
            continue;
        }
        if (depth > 0)
            continue;
        if (c == '?' || c == '*' || c == '+' || c == '{') {
            // The piece before may be missing or repeated.
            if (!pieces.empty())
                pieces.back().first = Piece::Other;
            pieces.emplace_back(Piece::Other, 0);
            if (c == '{') {
                const std::size_t close = regex.find('}', i);
                if (close == std::string_view::npos)
                    return;
                i = close;
            }
            continue;
        }
        if (c == '^' && i == 0) {
            pieces.emplace_back(Piece::Anchor, 0);
            continue;
        }
        if (c == '$' && i + 1 == regex.size()) {
            pieces.emplace_back(Piece::Anchor, 0);
            continue;
        }
        if (c == '.' || c == '^' || c == '$') {
            pieces.emplace_back(Piece::Other, 0);
            continue;
        }
        pieces.emplace_back(isTokenChar(c) ? Piece::Token : Piece::Separator, c);
    }
    std::size_t i = 0;
    while (i < pieces.size()) {
        while (i < pieces.size() && pieces[i].first != Piece::Token)
            ++i;
        const std::size_t start = i;
        std::string token;
        while (i < pieces.size() && pieces[i].first == Piece::Token) {
            char c = pieces[i].second;
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            token += c;
            ++i;
        }
        if (token.empty())
            break;
        // A run at either end of the regex without an anchor is dropped, since the regex may match
        // in the middle of a longer run.
        const bool left = start > 0 && (pieces[start - 1].first == Piece::Separator ||
                                        pieces[start - 1].first == Piece::Anchor);
        const bool right = i < pieces.size() && (pieces[i].first == Piece::Separator ||
                                                 pieces[i].first == Piece::Anchor);
        if (left && right)
            tokens.push_back(tokenHash(token));
    }
}

} // namespace velmora::contentfilter
