// Chromium's Bookmarks file: any input is read or refused with a reason, without a crash; and
// a list of favorites written as one imports back to the same entries.
#include "BookmarkFuzz.h"
#include "history/JsonBookmarks.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::Collected raw;
    const bookmarks::ReadResult read = bookmarks::readChromium(bytes, raw.sink());
    if (!read.error.isEmpty())
        FUZZ_CHECK(raw.count == 0);

    const QStringList list = fuzz::favoritesFrom(bytes);
    fuzz::Collected back;
    const QByteArray file = fuzz::jsonFile(list, {u"bookmark_bar"_qs, u"other"_qs, u"synced"_qs});
    FUZZ_CHECK(bookmarks::readChromium(file, back.sink()).error.isEmpty());
    FUZZ_CHECK(back.merge.added == list);
    bookmarks::JsonKind kind = bookmarks::JsonKind::None;
    bookmarks::readJson(
        file, [](const bookmarks::Bookmark&) { return true; }, &kind);
    FUZZ_CHECK(kind == bookmarks::JsonKind::Chromium);
    return 0;
}
