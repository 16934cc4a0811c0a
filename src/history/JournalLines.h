#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <optional>
#include <vector>

namespace velmora {

// The lines of a text file read where they lie: the file stays open for reading and only the
// start of every 64th line is kept, so a journal of millions of lines costs a few bytes per 64
// lines; a line is read from the file (with pread, never through a mapping) when it is asked
// for. A line ends at LF (a CR before it is no part of the line); a last line without an end is
// a line too, and an empty file has none.
//
// Another program may append to the file or cut it at any time: the lines counted are those the
// file held when it was read (or extended), and a line that the file no longer holds reads as
// empty bytes. Nothing read past the file's end can fault.
class JournalLines {
public:
    // Lines per entry of the index.
    static constexpr qsizetype BlockLines = 64;

    JournalLines() = default;
    JournalLines(JournalLines&& other) noexcept;
    JournalLines& operator=(JournalLines&& other) noexcept;
    JournalLines(const JournalLines&) = delete;
    JournalLines& operator=(const JournalLines&) = delete;
    ~JournalLines();

    // The file opened and its lines counted in one pass; nothing when it cannot be read (the
    // reason in *error).
    static std::optional<JournalLines> read(const QString& path, QString* error = nullptr);

    qsizetype size() const { return lines_; }
    bool isEmpty() const { return lines_ == 0; }
    // The bytes counted so far.
    qint64 bytes() const { return size_; }
    // Whether the last byte counted ends a line (or nothing was counted).
    bool endsWithLineEnd() const { return lastHasEnd_; }
    // The bytes of one line, without its line end.
    QByteArray line(qsizetype index) const;
    // What the lines hold in memory: the index and the block last read.
    qsizetype memoryUse() const;

    // Whether the open file is the one at `path` now (not replaced by another file).
    bool isFileAt(const QString& path) const;
    // The size of the open file now; -1 when it cannot be told.
    qint64 fileSize() const;
    // Counts the lines that were added to the file since it was read; false when the file is
    // shorter than what was counted (cut): its lines are then no longer those counted.
    bool extend(QString* error = nullptr);

    // The file is read in pieces of whole lines: piece p holds lines [p * PieceLines,
    // (p + 1) * PieceLines), so a piece keeps its lines while the file grows.
    static constexpr qsizetype PieceLines = BlockLines * 256;
    qsizetype pieces() const { return (lines_ + PieceLines - 1) / PieceLines; }
    // The bytes of one piece into buffer; false when the file held fewer (it was cut), the
    // buffer then holding what it still held.
    bool readPiece(qsizetype piece, QByteArray& buffer) const;

private:
    bool count(qint64 from, qint64 to, QString* error);
    // Reads [begin, end) of the file into buffer; false when fewer bytes came.
    bool readRange(qint64 begin, qint64 end, QByteArray& buffer) const;

    int descriptor_ = -1;
    qint64 size_ = 0;
    qsizetype lines_ = 0;
    bool lastHasEnd_ = true;
    // The start of lines 0, 64, 128, ... and, as the last entry, the end of what was counted.
    std::vector<qint64> blockStarts_;
    // The block last read, with where each of its lines starts in it.
    mutable qsizetype cachedBlock_ = -1;
    mutable QByteArray cachedBytes_;
    mutable std::vector<qsizetype> cachedStarts_;
};

// Calls found(line) for every line in bytes made of whole lines (the CR before an LF dropped).
template <typename Found> void forEachLineOf(QByteArrayView bytes, Found&& found) {
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        // A CR before the line's end belongs to the end, the last line's too.
        if (end > start && bytes[end - 1] == '\r')
            --end;
        if (!found(bytes.sliced(start, end - start)))
            return;
        start = next;
    }
}

// Turns the bytes of one line into text: UTF-8 when they are valid UTF-8, otherwise the
// Windows Cyrillic code page (journals copied from the Windows program). One decoder serves
// every line.
class LineDecoder {
public:
    QString decode(QByteArrayView bytes);
    // The same into a string kept from line to line, so that a line costs no allocation.
    void decode(QByteArrayView bytes, QString& text);

private:
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// Windows-1251 bytes as text.
QString decodeWindows1251(QByteArrayView bytes);

} // namespace velmora
