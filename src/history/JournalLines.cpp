/*
 * Gives any line of a file by its number without holding the file in memory. The file stays open,
 * and blockStarts_ keeps the byte position where each block of BlockLines lines starts, closed by
 * the end of the counted bytes. read opens the file and has count build this index; extend has
 * count go on from the last block once the file has grown. line reads the block it needs and keeps
 * it for the next call, so even this const method changes the object, and threads must not share
 * one without a lock. LineDecoder then turns a line's bytes into text.
 */
#include "history/JournalLines.h"

#include "history/Windows1251.h"

#include <QFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

// Calls found(position) for every LF in the bytes, in order, at the speed of memchr.
template <typename Found> void forEachLineFeed(const char* data, qsizetype size, Found&& found) {
    // Both loops share this position: the second takes the last bytes, fewer than 16, or all of
    // them where SSE2 is absent.
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // Bit k of the mask stands for byte k of the block. Line feeds at bytes 3 and 9 give
        // 0x208: the lowest bit reports i + 3, clearing it leaves 0x200, and that reports i + 9.
        // So the positions come in rising order, which count needs.
        auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
        while (mask != 0) {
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

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

// The assignment closes a descriptor_ of 0 or more, so the members must have their starting
// values, with descriptor_ below 0, before it runs.
JournalLines::JournalLines(JournalLines&& other) noexcept {
    *this = std::move(other);
}

JournalLines& JournalLines::operator=(JournalLines&& other) noexcept {
    if (this == &other)
        return *this;
    if (descriptor_ >= 0)
        ::close(descriptor_);
    // The other object is left with -1, so its destructor does not close the descriptor that now
    // belongs here.
    descriptor_ = std::exchange(other.descriptor_, -1);
    size_ = std::exchange(other.size_, 0);
    lines_ = std::exchange(other.lines_, 0);
    lastHasEnd_ = std::exchange(other.lastHasEnd_, true);
    blockStarts_ = std::move(other.blockStarts_);
    other.blockStarts_.clear();
    cachedBlock_ = std::exchange(other.cachedBlock_, -1);
    cachedBytes_ = std::move(other.cachedBytes_);
    cachedStarts_ = std::move(other.cachedStarts_);
    return *this;
}

JournalLines::~JournalLines() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<JournalLines> JournalLines::read(const QString& path, QString* error) {
    const auto fail = [error, &path](int code) -> std::optional<JournalLines> {
        if (error)
            *error =
                QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return std::nullopt;
    };
    JournalLines lines;
    // From here on `lines` owns the descriptor, and each early return closes it through the
    // destructor.
    lines.descriptor_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (lines.descriptor_ < 0)
        return fail(errno);
    struct stat status {};
    if (::fstat(lines.descriptor_, &status) != 0)
        return fail(errno);
    // Opening a folder for reading succeeds, so it has to be refused by its type.
    if (S_ISDIR(status.st_mode))
        return fail(EISDIR);
    lines.blockStarts_.push_back(0);
    if (!lines.count(0, status.st_size, error))
        return std::nullopt;
    return lines;
}

// Counts the lines in the bytes from `from` up to `to` and closes the index with the end reached.
// The three bytes "a", LF, "b", with blocks longer than two lines, turn {0} into {0, 3} and give 2
// lines. lines_ must come in as the number of lines before `from`, a multiple of BlockLines.
bool JournalLines::count(qint64 from, qint64 to, QString* error) {
    // blockStarts_ ends with `from`, the start of a block whose lines are counted again.
    constexpr qsizetype Piece = 1 << 20;
    QByteArray buffer(Piece, Qt::Uninitialized);
    qint64 at = from;
    bool lastHasEnd = true;
    while (at < to) {
        const ssize_t got =
            ::pread(descriptor_, buffer.data(), size_t(std::min<qint64>(Piece, to - at)), at);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // The file ends sooner than it did: what is there is all there is.
        if (got == 0)
            break;
        forEachLineFeed(buffer.constData(), qsizetype(got), [&](qsizetype offset) {
            // Line lines_ + 1 starts after this line feed.
            if (++lines_ % BlockLines == 0)
                blockStarts_.push_back(at + offset + 1);
        });
        // Each piece overwrites this, so after the loop it tells of the last byte read.
        lastHasEnd = buffer[qsizetype(got) - 1] == '\n';
        at += got;
    }
    // A block start at the very end starts no line.
    if (blockStarts_.size() > 1 && blockStarts_.back() == at)
        blockStarts_.pop_back();
    // A last line without a line feed is a line too, though the loop above did not count it.
    if (at > from && !lastHasEnd)
        ++lines_;
    if (at > from)
        lastHasEnd_ = lastHasEnd;
    // An empty file ends with the single position 0, which means no blocks; without the clearing
    // it would have one empty block.
    if (at == 0)
        blockStarts_.clear();
    size_ = at;
    // The closing end lets block b be read as the bytes from blockStarts_[b] to blockStarts_[b +
    // 1], the last block included.
    blockStarts_.push_back(at);
    return true;
}

// A file now shorter than what was counted, or one whose size cannot be had (fileSize gives -1),
// returns false with the index untouched and *error not set.
bool JournalLines::extend(QString* error) {
    const qint64 now = fileSize();
    if (now < size_)
        return false;
    if (now == size_)
        return true;
    // The last block is counted again from its start: its last line may go on in the new bytes.
    cachedBlock_ = -1;
    // This takes off the closing end, so the index ends with the start of the last block, as count
    // expects. From {0, s1, s2, end} it leaves {0, s1, s2}; lines_ becomes 2 * BlockLines and
    // counting goes on from s2. An index of an empty file has nothing left and starts again at 0.
    blockStarts_.pop_back();
    if (blockStarts_.empty()) {
        blockStarts_.push_back(0);
        lines_ = 0;
    } else
        lines_ = (qsizetype(blockStarts_.size()) - 1) * BlockLines;
    lastHasEnd_ = true;
    return count(blockStarts_.back(), now, error);
}

// Device and inode together name a file, so a new file put in place under the same path is told
// apart from the one held open. Changes within the same file do not show here.
bool JournalLines::isFileAt(const QString& path) const {
    struct stat open {};
    struct stat there {};
    return descriptor_ >= 0 && ::fstat(descriptor_, &open) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &there) == 0 &&
           open.st_dev == there.st_dev && open.st_ino == there.st_ino;
}

qint64 JournalLines::fileSize() const {
    struct stat status {};
    return descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0 ? qint64(status.st_size) : -1;
}

// One pread may give less than asked, so it is repeated until the range is full. False means the
// file ended sooner or could not be read; the buffer then holds the bytes that did come.
bool JournalLines::readRange(qint64 begin, qint64 end, QByteArray& buffer) const {
    buffer.resize(qsizetype(end - begin));
    qsizetype got = 0;
    while (got < buffer.size()) {
        const ssize_t n =
            ::pread(descriptor_, buffer.data() + got, size_t(buffer.size() - got), begin + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += qsizetype(n);
    }
    const bool whole = got == buffer.size();
    buffer.truncate(got);
    return whole;
}

// With 10 blocks and 4 blocks to a piece, piece 2 covers blocks 8 and 9, and piece 3 is empty. A
// piece outside the file is no failure: it returns true with an empty buffer.
bool JournalLines::readPiece(qsizetype piece, QByteArray& buffer) const {
    const qsizetype blocks = qsizetype(blockStarts_.size()) - 1;
    const qsizetype first = std::min(piece * (PieceLines / BlockLines), blocks);
    const qsizetype last = std::min(first + PieceLines / BlockLines, blocks);
    if (piece < 0 || first >= last) {
        buffer.clear();
        return true;
    }
    return readRange(blockStarts_[size_t(first)], blockStarts_[size_t(last)], buffer);
}

QByteArray JournalLines::line(qsizetype index) const {
    if (index < 0 || index >= lines_)
        return {};
    const qsizetype block = index / BlockLines;
    if (block != cachedBlock_) {
        readRange(blockStarts_[size_t(block)], blockStarts_[size_t(block) + 1], cachedBytes_);
        cachedStarts_.clear();
        // Each line leaves two numbers, its offset in cachedBytes_ and its length. Offsets stay
        // right when the object is moved, as pointers might not.
        forEachLineOf(QByteArrayView(cachedBytes_), [this](QByteArrayView each) {
            cachedStarts_.push_back(each.data() - cachedBytes_.constData());
            cachedStarts_.push_back(each.size());
            return true;
        });
        cachedBlock_ = block;
    }
    // A file cut or written over since it was counted may hold fewer lines here.
    const size_t at = size_t(index % BlockLines) * 2;
    if (at >= cachedStarts_.size())
        return {};
    return cachedBytes_.sliced(cachedStarts_[at], cachedStarts_[at + 1]);
}

qsizetype JournalLines::memoryUse() const {
    return qsizetype(blockStarts_.capacity() * sizeof(qint64)) + cachedBytes_.capacity() +
           qsizetype(cachedStarts_.capacity() * sizeof(qsizetype));
}

QString LineDecoder::decode(QByteArrayView bytes) {
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // The decoder is kept between lines, so an error or a half-read character of the line before
    // must be cleared first.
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
    // Plain ASCII comes here as well, being the same in Windows-1251. After a UTF-8 error the text
    // still has one unit for each byte, so this loop overwrites all that the failed attempt left.
    for (const char c : bytes)
        *begin++ = QChar(cp1251::toChar(static_cast<unsigned char>(c)));
}

QString decodeWindows1251(QByteArrayView bytes) {
    // The units may start uninitialized because each byte gives exactly one of them, and the loop
    // fills them all.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes)
        *out++ = cp1251::toChar(static_cast<unsigned char>(c));
    return text;
}

} // namespace velmora
