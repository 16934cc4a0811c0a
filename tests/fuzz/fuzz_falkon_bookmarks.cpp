// Falkon's bookmarks.json: any input is read or refused with a reason, without a crash; and a
// list of favorites written as one imports back to the same entries.
#include "BookmarkFuzz.h"
#include "history/JsonBookmarks.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::checkJsonReader(QByteArrayView(data, qsizetype(size)), bookmarks::readFalkon,
                          {u"bookmark_menu"_qs, u"bookmark_bar"_qs, u"other"_qs, u"unsorted"_qs},
                          bookmarks::JsonKind::Falkon);
    return 0;
}
