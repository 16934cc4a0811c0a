#include "contentfilter/FilterEngine.h"

#include "contentfilter/CompiledEngine.h"

namespace velmora::contentfilter {

std::shared_ptr<const FilterEngine> FilterEngine::build(const std::vector<ListText>& lists) {
    return CompiledEngine::fromLists(lists);
}

std::shared_ptr<const FilterEngine> FilterEngine::load(std::string_view bytes, std::string_view key,
                                                       std::string* error) {
    return CompiledEngine::fromBytes(bytes, key, error);
}

} // namespace velmora::contentfilter
