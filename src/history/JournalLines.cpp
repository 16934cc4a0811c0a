/*
 * A file's bytes stay in one array beside an index of line starts, and a line is a view cut
 * between two neighbouring entries of that index. Such views point into the bytes of the object,
 * so they must not outlive it. Turning a view into text is separate: LineDecoder tries ASCII, then
 * UTF-8, then Windows-1251.
 */
#include "history/JournalLines.h"

#include "history/Windows1251.h"

#include <QFile>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

// Calls found(position) for every LF in the bytes, in order, at the speed of memchr.
template <typename Found> void forEachLineFeed(const char* data, qsizetype size, Found&& found) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    // Runs only while 16 whole bytes remain, so the load cannot read past the end; memchr below
    // takes the rest.
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
        while (mask != 0) {
            // Bit k of the mask stands for byte k of the block, so the lowest set bit is the
            // earliest line feed. A mask of 10100 in binary reports i + 2, is cleared to 10000,
            // and then reports i + 4.
            found(i + std::countr_zero(mask));
            mask &= mask - 1;
        }
    }
#endif
    while (i < size) {
        const void* hit = std::memchr(data + i, '\n', size_t(size - i));
        if (hit == nullptr)
            break;
        const qsizetype at = static_cast<const char*>(hit) - data;
        found(at);
        i = at + 1;
    }
}

qsizetype countLineFeeds(const char* data, qsizetype size) {
    qsizetype count = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Each byte lane counts its line feeds (a match adds 0xFF, that is subtracts one) for at
    // most 255 blocks; then the lanes are summed.
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (i + 16 <= size) {
        __m128i lanes = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && i + 16 <= size; ++blocks, i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, lineFeed));
        }
        // Adds the 16 lanes in two groups of eight, each at most 8 * 255 = 2040, one in each
        // 64-bit half; the shift by 8 bytes brings the upper sum down.
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; i < size; ++i)
        count += data[i] == '\n';
    return count;
}

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

JournalLines::JournalLines(QByteArray bytes)
    : bytes_(std::move(bytes)) {
    const char* data = bytes_.constData();
    const qsizetype size = bytes_.size();
    if (size == 0)
        return;
    // "a\nb" has one line feed and no end, so it needs 1 + 2 entries: 0, 2 and 3. "a\n" needs 1 +
    // 1: 0 and 2.
    const bool lastHasEnd = data[size - 1] == '\n';
    // Counted first, so the index takes exactly the memory it needs.
    starts_.reserve(size_t(countLineFeeds(data, size) + (lastHasEnd ? 1 : 2)));
    starts_.push_back(0);
    forEachLineFeed(data, size, [this](qsizetype at) { starts_.push_back(at + 1); });
    if (!lastHasEnd)
        starts_.push_back(size);
}

std::optional<JournalLines> JournalLines::read(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so only the error state tells a whole
    // file from a part of one.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return JournalLines(std::move(bytes));
}

// The index must lie in 0 to size() - 1; it is not checked. For "ab\r\n" the entries are 0 and 4,
// and the end moves from 4 to 3 to 2. The tests against begin keep an empty line from reaching
// into the one before.
QByteArrayView JournalLines::line(qsizetype index) const {
    const qsizetype begin = starts_[size_t(index)];
    qsizetype end = starts_[size_t(index) + 1];
    const char* data = bytes_.constData();
    if (end > begin && data[end - 1] == '\n')
        --end;
    if (end > begin && data[end - 1] == '\r')
        --end;
    return QByteArrayView(data + begin, end - begin);
}

qsizetype JournalLines::memoryUse() const {
    return bytes_.capacity() + qsizetype(starts_.capacity() * sizeof(qsizetype));
}

QString LineDecoder::decode(QByteArrayView bytes) {
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // An error found in an earlier line would otherwise still be reported for this one.
    utf8_.resetState();
    QString text = utf8_.decode(bytes);
    if (!utf8_.hasError())
        return text;
    return decodeWindows1251(bytes);
}

void LineDecoder::decode(QByteArrayView bytes, QString& text) {
    // A line has no more UTF-16 units than bytes, in either encoding.
    text.resize(bytes.size());
    QChar* begin = text.data();
    if (!isAscii(bytes)) {
        utf8_.resetState();
        QChar* end = utf8_.appendToBuffer(begin, bytes);
        if (!utf8_.hasError()) {
            text.truncate(end - begin);
            return;
        }
    }
    // ASCII lines come here as well, since Windows-1251 shares those codes. After a failed UTF-8
    // attempt begin still points at the start, and one unit per byte overwrites all that the
    // attempt wrote.
    for (const char c : bytes)
        *begin++ = QChar(cp1251::toChar(static_cast<unsigned char>(c)));
}

QString decodeWindows1251(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes)
        *out++ = cp1251::toChar(static_cast<unsigned char>(c));
    return text;
}

} // namespace velmora
