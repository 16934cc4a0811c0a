// Chromium's Bookmarks file: any input is read or refused with a reason, without a crash; and
// a list of favorites written as one imports back to the same entries.
#include "BookmarkFuzz.h"
#include "history/JsonBookmarks.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::checkJsonReader(QByteArrayView(data, qsizetype(size)), bookmarks::readChromium,
                          {u"bookmark_bar"_qs, u"other"_qs, u"synced"_qs},
                          bookmarks::JsonKind::Chromium);
    return 0;
}
