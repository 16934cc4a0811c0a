/*
 * Turns one line of a filter list into a ParsedLine: a comment, an element-hiding rule, a network
 * filter, or a skip with its reason. parseFilterLine first sets comments aside, then asks
 * findMarker whether the line is a hiding rule and hands such a line to parseHiding; what remains
 * is split into pattern and options and read as a network filter. The work is done on views into
 * the caller's line, but patterns, selectors and domains are copied out, so the result may outlive
 * it. No state is kept between calls.
 */
#include "contentfilter/FilterSyntax.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <array>

namespace velmora::contentfilter {

namespace {

std::string_view trimmed(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Lowers A to Z only, so the bytes of UTF-8 letters pass unchanged and no locale can alter the
// result.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A domain as the browser sends it: lower case, an international name in its ASCII form.
std::string asciiDomain(std::string_view name) {
    if (isAscii(name))
        return lowered(name);
    // toAce gives an empty array for a name that is not a valid host name; a plain domain then
    // ends up with an empty name, which parseHiding and the domain= option refuse.
    const QByteArray ace = QUrl::toAce(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                       QUrl::AceTransitionalProcessing);
    return lowered(std::string_view(ace.constData(), std::size_t(ace.size())));
}

struct TypeName {
    std::string_view name;
    std::uint32_t bits;
};

constexpr std::array typeNames{
    TypeName{"script", typeBit(RequestType::Script)},
    TypeName{"image", typeBit(RequestType::Image)},
    TypeName{"stylesheet", typeBit(RequestType::Stylesheet)},
    TypeName{"css", typeBit(RequestType::Stylesheet)},
    TypeName{"xmlhttprequest", typeBit(RequestType::XmlHttpRequest)},
    TypeName{"xhr", typeBit(RequestType::XmlHttpRequest)},
    TypeName{"subdocument", typeBit(RequestType::Subdocument)},
    TypeName{"frame", typeBit(RequestType::Subdocument)},
    TypeName{"font", typeBit(RequestType::Font)},
    TypeName{"media", typeBit(RequestType::Media)},
    TypeName{"websocket", typeBit(RequestType::WebSocket)},
    TypeName{"ping", typeBit(RequestType::Ping)},
    TypeName{"beacon", typeBit(RequestType::Ping)},
    TypeName{"object", typeBit(RequestType::Object)},
    TypeName{"object-subrequest", typeBit(RequestType::Object)},
    TypeName{"other", typeBit(RequestType::Other)},
    TypeName{"document", typeBit(RequestType::Document)},
    TypeName{"doc", typeBit(RequestType::Document)},
};

// The page-wide switches, meaningful on exceptions only.
constexpr std::array pageSwitches{
    TypeName{"elemhide", ElemHideBit},         TypeName{"ehide", ElemHideBit},
    TypeName{"generichide", GenericHideBit},   TypeName{"ghide", GenericHideBit},
    TypeName{"specifichide", SpecificHideBit}, TypeName{"shide", SpecificHideBit},
};

// Selectors that only a script could apply, or that this Chromium does not know.
constexpr std::array extendedSelectors{
    std::string_view(":has-text("),
    std::string_view(":-abp-"),
    std::string_view(":contains("),
    std::string_view(":xpath("),
    std::string_view(":upward("),
    std::string_view(":remove("),
    std::string_view(":style("),
    std::string_view(":matches-css"),
    std::string_view(":min-text-length("),
    std::string_view(":watch-attr("),
    std::string_view(":matches-path("),
    std::string_view(":matches-attr("),
    std::string_view(":matches-media("),
    std::string_view(":matches-prop("),
    std::string_view(":others("),
    std::string_view(":if("),
    std::string_view(":if-not("),
    std::string_view(":nth-ancestor("),
    std::string_view(":has("),
    std::string_view(":shadow"),
};

// The reason is kept as a view, so a caller must pass text that lives on, as the string literals
// here do.
ParsedLine skipped(std::string_view why) {
    ParsedLine line;
    line.kind = LineKind::Skipped;
    line.why = why;
    return line;
}

// Where an element-hiding marker starts, and how long it is; npos when the line has none.
struct Marker {
    std::size_t at = std::string_view::npos;
    std::size_t length = 0;
    bool exception = false;
    bool extended = false;
};

// Tries the markers at each '#' from the left and lets the first hit decide. No marker is the
// beginning of another, so their order in the table does not matter. The numbers mean 0 for a
// hiding rule, 1 for an exception and 2 for extended syntax. In "example.com###ad" the hit is "##"
// at 11, which leaves "#ad" as the selector.
Marker findMarker(std::string_view line) {
    static constexpr std::array<std::pair<std::string_view, int>, 9> markers{{
        {"##", 0},
        {"#@#", 1},
        {"#?#", 2},
        {"#@?#", 2},
        {"#$#", 2},
        {"#@$#", 2},
        {"#%#", 2},
        {"#@%#", 2},
        {"#$?#", 2},
    }};
    for (std::size_t at = line.find('#'); at != std::string_view::npos;
         at = line.find('#', at + 1)) {
        for (const auto& [text, kind] : markers) {
            if (line.substr(at).starts_with(text)) {
                // The part before must be a list of domains, or the line is a network filter
                // with a '#' in its address.
                const std::string_view domains = line.substr(0, at);
                // An empty part passes too, which is how a generic rule such as "##.ad" gets
                // through. Bytes from 0x80 up are let in for international names, which
                // parseDomainList converts later.
                const bool domainList = std::all_of(domains.begin(), domains.end(), [](char c) {
                    return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') ||
                           (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_' || c == '~' || c == ',' || c == '*' || c == ':' ||
                           c == '[' || c == ']';
                });
                // Looking for a later marker would not help, since the part before it would hold
                // the same character that failed here.
                if (!domainList)
                    return {};
                return {at, text.size(), kind == 1, kind == 2};
            }
        }
    }
    return {};
}

ParsedLine parseHiding(std::string_view line, const Marker& marker) {
    if (marker.extended)
        return skipped("extended element-hiding syntax");
    const std::string_view selector = trimmed(line.substr(marker.at + marker.length));
    if (selector.empty())
        return skipped("an empty selector");
    // "+js(name)" has balanced parentheses and would pass isSafeSelector, so it has to be refused
    // by how it opens.
    if (selector.starts_with("+js(") || selector.starts_with('^'))
        return skipped("a scriptlet or an HTML filter");
    for (std::string_view extended : extendedSelectors) {
        if (selector.find(extended) != std::string_view::npos)
            return skipped("extended element-hiding syntax");
    }
    if (!isSafeSelector(selector))
        return skipped("a selector that would break the style sheet");
    ParsedLine parsed;
    parsed.kind = LineKind::Hiding;
    parsed.hiding.selector = std::string(selector);
    parsed.hiding.exception = marker.exception;
    // Nothing before the marker gives an empty list, which makes the rule generic. A doubled
    // comma, as in "a.com,,b.com", gives an entry with an empty name, and the whole rule is then
    // left out.
    parsed.hiding.domains = parseDomainList(line.substr(0, marker.at), ',');
    for (const DomainEntry& domain : parsed.hiding.domains) {
        if (domain.name.empty())
            return skipped("an empty domain");
    }
    return parsed;
}

// The options part of a network filter: after its last '$', unless that '$' is inside a regex.
std::size_t optionsStart(std::string_view filter) {
    const std::size_t dollar = filter.rfind('$');
    if (dollar == std::string_view::npos)
        return dollar;
    // In "/ads$/" the last slash comes after the '$', so the dollar belongs to the regex and there
    // are no options. In "/ads/$script" it comes before, and the options are "script". A last
    // slash at 0 is only the start of a path, as in "/ads$script", so the dollar counts there too.
    if (filter.starts_with('/')) {
        const std::size_t slash = filter.rfind('/');
        if (slash != 0 && slash > dollar)
            return std::string_view::npos;
    }
    return dollar;
}

// Capitals are not listed: the pattern has been lowered by the time this is asked, unless the
// filter has match-case.
bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

} // namespace

bool isSafeSelector(std::string_view selector) {
    // One pass: no braces or '<' anywhere, no comment, no ';' or control character outside a
    // string, strings closed, brackets and parentheses balanced.
    char quote = 0;
    int brackets = 0;
    int parentheses = 0;
    for (std::size_t i = 0; i < selector.size(); ++i) {
        const char c = selector[i];
        // Tested before the quote state, so these characters and the comment marks below are
        // refused inside strings as well.
        if (c == '{' || c == '}' || c == '<')
            return false;
        if ((c == '/' && i + 1 < selector.size() && selector[i + 1] == '*') ||
            (c == '*' && i + 1 < selector.size() && selector[i + 1] == '/'))
            return false;
        // An escape takes the next character with it, so an escaped quote neither opens nor closes
        // a string. A backslash at the very end is refused, because it would escape whatever
        // follows the selector in the style sheet.
        if (c == '\\') {
            if (++i == selector.size() || selector[i] == '{' || selector[i] == '}' ||
                selector[i] == '<')
                return false;
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        // A count below zero means a closing mark came before its opening one, as in "a)(", which
        // the totals at the end would miss.
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[')
            ++brackets;
        else if (c == ']' && --brackets < 0)
            return false;
        else if (c == '(')
            ++parentheses;
        else if (c == ')' && --parentheses < 0)
            return false;
        else if (c == ';' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return quote == 0 && brackets == 0 && parentheses == 0;
}

// Cuts the list at each separator. An empty item before a separator becomes an entry with an empty
// name, which the caller has to check for; a separator at the very end adds no entry, and an empty
// list gives none.
std::vector<DomainEntry> parseDomainList(std::string_view list, char separator) {
    std::vector<DomainEntry> entries;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(separator), list.size());
        std::string_view item = trimmed(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));
        DomainEntry entry;
        if (item.starts_with('~')) {
            entry.negated = true;
            item.remove_prefix(1);
        }
        // The ".*" is set aside while the name is converted, since '*' has no place in a host
        // name, and put back afterwards.
        if (item.ends_with(".*"))
            entry.name = asciiDomain(item.substr(0, item.size() - 2)) + ".*";
        else
            entry.name = asciiDomain(item);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The order of the tests matters: comments go first, then hiding rules, because a selector such as
// a[href$="ad"] holds a '$' that would otherwise start a network filter's options. A default
// ParsedLine is a comment, so `return {}` reports one.
ParsedLine parseFilterLine(std::string_view line) {
    if (line.size() > MaxLineLength)
        return skipped("a line longer than 256 KB");
    if (line.starts_with("\xEF\xBB\xBF"))
        line.remove_prefix(3); // the byte order mark of a list saved by a Windows editor
    line = trimmed(line);
    if (line.empty() || line.front() == '!' || line.front() == '[')
        return {};
    if (line.starts_with('#') && !line.starts_with("##") && !line.starts_with("#@#") &&
        !line.starts_with("#?#") && !line.starts_with("#$#") && !line.starts_with("#@?#") &&
        !line.starts_with("#@$#") && !line.starts_with("#%#"))
        return {}; // a comment in the style of a hosts file
    if (const Marker marker = findMarker(line); marker.at != std::string_view::npos)
        return parseHiding(line, marker);

    ParsedLine parsed;
    parsed.kind = LineKind::Network;
    NetworkFilterSyntax& filter = parsed.network;
    std::string_view text = line;
    if (text.starts_with("@@")) {
        filter.flags |= Exception;
        text.remove_prefix(2);
    }
    std::string_view pattern = text;
    std::string_view options;
    if (const std::size_t dollar = optionsStart(text); dollar != std::string_view::npos) {
        pattern = text.substr(0, dollar);
        options = text.substr(dollar + 1);
    }

    std::uint32_t positive = 0;
    std::uint32_t negative = 0;
    std::string kept; // the options but badfilter, for the filter a badfilter takes out
    while (!options.empty()) {
        const std::size_t end = std::min(options.find(','), options.size());
        const std::string_view option = trimmed(options.substr(0, end));
        options.remove_prefix(std::min(end + 1, options.size()));
        if (option.empty())
            continue;
        if (option != "badfilter") {
            if (!kept.empty())
                kept += ',';
            kept += option;
        }
        const bool negated = option.starts_with('~');
        const std::string_view name = negated ? option.substr(1) : option;
        const auto type = std::find_if(typeNames.begin(), typeNames.end(),
                                       [name](const TypeName& t) { return t.name == name; });
        if (type != typeNames.end()) {
            (negated ? negative : positive) |= type->bits;
            continue;
        }
        const auto pageSwitch = std::find_if(pageSwitches.begin(), pageSwitches.end(),
                                             [name](const TypeName& t) { return t.name == name; });
        if (pageSwitch != pageSwitches.end()) {
            if (negated || !(filter.flags & Exception))
                return skipped("a page switch on a blocking filter");
            // Counted as a positive type, the switch keeps the default types from being added
            // below: "@@||a.com^$elemhide" ends with ElemHideBit alone and covers no request type.
            positive |= pageSwitch->bits;
            continue;
        }
        if (name == "third-party" || name == "3p") {
            filter.flags |= negated ? FirstParty : ThirdParty;
        } else if (name == "first-party" || name == "1p") {
            filter.flags |= negated ? ThirdParty : FirstParty;
        } else if (negated) {
            return skipped("an unknown option");
        } else if (name == "match-case") {
            filter.flags |= MatchCase;
        } else if (name == "important") {
            filter.flags |= Important;
        } else if (name == "badfilter") {
            filter.flags |= Badfilter;
        } else if (name == "all") {
            // This includes Document, so on an exception it also sets DocumentWide below.
            positive |= AllRequestTypes;
        } else if (name.starts_with("domain=") || name.starts_with("from=")) {
            // Domains are separated by bars here because the comma already separates the options.
            filter.domains = parseDomainList(name.substr(name.find('=') + 1), '|');
            if (filter.domains.empty())
                return skipped("an empty domain list");
            for (const DomainEntry& domain : filter.domains) {
                if (domain.name.empty() || domain.name == ".*")
                    return skipped("an empty domain");
                if (domain.name.ends_with(".*"))
                    filter.flags |= HasEntity;
            }
        } else {
            return skipped("an unknown option");
        }
    }
    // Built before the anchors are cut off, because the target is a filter's text:
    // "@@||a.com^$script,badfilter" gives "@@||a.com^$script". The sizes of `line` and `text`
    // differ by the length of "@@", or by nothing on a blocking filter.
    if (filter.flags & Badfilter) {
        filter.badfilterTarget = std::string(line.substr(0, line.size() - text.size())) +
                                 std::string(pattern) + (kept.empty() ? "" : "$" + kept);
    }

    // The pattern and its anchors.
    if (pattern.starts_with("||")) {
        // The double bar has to be tried first, since the test for a single one would accept it
        // too.
        filter.flags |= HostAnchor;
        pattern.remove_prefix(2);
    } else if (pattern.starts_with('|')) {
        filter.flags |= StartAnchor;
        pattern.remove_prefix(1);
    }
    if (pattern.ends_with('|')) {
        filter.flags |= EndAnchor;
        pattern.remove_suffix(1);
    }
    const bool regex = !(filter.flags & (HostAnchor | StartAnchor | EndAnchor)) &&
                       pattern.size() > 2 && pattern.front() == '/' && pattern.back() == '/';
    if (regex) {
        filter.flags |= Regex;
        // The body keeps its case even without match-case, because lowering it would change its
        // meaning: \D is the opposite of \d.
        filter.pattern = std::string(pattern.substr(1, pattern.size() - 2));
    } else {
        if (pattern.find_first_of(" \t") != std::string_view::npos)
            return skipped("a space in the address pattern");
        // Without a start anchor the pattern may match anywhere, so a leading '*' adds nothing.
        // "*$script" is left with an empty pattern and is still kept as a filter.
        if (!(filter.flags & (HostAnchor | StartAnchor))) {
            while (pattern.starts_with('*'))
                pattern.remove_prefix(1);
        }
        if (!(filter.flags & EndAnchor)) {
            while (pattern.ends_with('*'))
                pattern.remove_suffix(1);
        }
        if (filter.flags & HostAnchor) {
            // The host part of an international name in the form the browser sends.
            const std::size_t hostEnd = std::min(pattern.find_first_of("/^:*?|"), pattern.size());
            const std::string_view host = pattern.substr(0, hostEnd);
            filter.pattern = (isAscii(host) ? std::string(host) : asciiDomain(host)) +
                             std::string(pattern.substr(hostEnd));
        } else {
            filter.pattern = std::string(pattern);
        }
        if (!(filter.flags & MatchCase))
            filter.pattern = lowered(filter.pattern);
    }

    // What the filter applies to. Without a type it applies to every request but the page
    // itself, which only a whole-host filter (||example.com^) and exceptions reach.
    if (positive) {
        // A positive type wins outright and the negated ones are then ignored: "$script,~image"
        // gives script alone.
        filter.types = positive;
    } else if (negative) {
        // AllRequestTypes is 0xFFF; taking out Document, bit 0, leaves 0xFFE, and "$~image" also
        // clears bit 4, which gives 0xFEE.
        filter.types = AllRequestTypes & ~typeBit(RequestType::Document) & ~negative;
    } else {
        filter.types = AllRequestTypes & ~typeBit(RequestType::Document);
        // "||ads.com^" qualifies; "||ads.com/x^" does not because of its slash, nor "||ads.*^"
        // because of its '*'. The size test keeps a bare "||^" from reaching pages.
        const bool wholeHost =
            (filter.flags & HostAnchor) && filter.pattern.size() > 1 &&
            filter.pattern.back() == '^' &&
            std::all_of(filter.pattern.begin(), filter.pattern.end() - 1, isHostChar);
        if ((filter.flags & Exception) || wholeHost)
            filter.types |= typeBit(RequestType::Document);
    }
    // Looks at `positive` and not at filter.types: an exception without a type has Document in its
    // mask by default, but must name it to cover a page's every request.
    if ((filter.flags & Exception) && (positive & typeBit(RequestType::Document)))
        filter.flags |= DocumentWide;
    // Only negated options can empty the mask, by naming every type other than document.
    if (filter.types == 0)
        return skipped("no request type left");
    return parsed;
}

} // namespace velmora::contentfilter
