/*
 * Forwards building and loading to CompiledEngine, so callers need only the FilterEngine
 * interface, and separately judges whether a text can be a filter list at all.
 */
#include "contentfilter/FilterEngine.h"

#include "contentfilter/CompiledEngine.h"
#include "contentfilter/FilterSyntax.h"

#include <algorithm>

namespace velmora::contentfilter {

std::shared_ptr<const FilterEngine> FilterEngine::build(const std::vector<ListText>& lists) {
    return CompiledEngine::fromLists(lists);
}

std::shared_ptr<const FilterEngine> FilterEngine::load(std::string_view bytes, std::string_view key,
                                                       std::string* error) {
    return CompiledEngine::fromBytes(bytes, key, error);
}

// Returns the reason for refusing the text, or an empty string once one network or hiding rule is
// found. The cheap checks come first, so line parsing runs only on text that passed them.
std::string FilterEngine::notAFilterList(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return "это не текст, а двоичный файл";
    // Also skips the bytes of a UTF-8 byte order mark, which would otherwise hide a leading '<'
    // from the HTML check.
    const std::size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string_view::npos)
        return "список пуст";
    std::string head(text.substr(start, 512));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (head.starts_with('<') &&
        (head.find("<html") != std::string::npos || head.find("<!doctype") != std::string::npos ||
         head.find("<head") != std::string::npos || head.find("<body") != std::string::npos))
        return "вместо списка фильтров пришла страница HTML";
    while (!text.empty()) {
        // Without a final newline, find gives npos and end becomes the remaining size; the same
        // clamp below then empties text and ends the loop.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const LineKind kind = parseFilterLine(text.substr(0, end)).kind;
        if (kind == LineKind::Network || kind == LineKind::Hiding)
            return {};
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return "в тексте нет ни одного фильтра";
}

} // namespace velmora::contentfilter
