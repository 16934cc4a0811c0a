// The Netscape bookmark file, as a file of another browser: any input is read without a crash
// and with a bounded folder path; and a list of favorites exported to it imports back to the
// same entries.
#include "BookmarkFuzz.h"
#include "history/NetscapeReader.h"
#include "history/NetscapeWriter.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(data, qsizetype(size));
    fuzz::Collected raw;
    const bookmarks::ReadResult read = bookmarks::readNetscape(bytes, raw.sink());
    FUZZ_CHECK(read.error.isEmpty() && !read.stopped);

    const QStringList list = fuzz::favoritesFrom(bytes);
    fuzz::Collected back;
    bookmarks::readNetscape(bookmarks::writeNetscape(list), back.sink());
    FUZZ_CHECK(back.count == list.size());
    FUZZ_CHECK(back.merge.added == list);
    return 0;
}
