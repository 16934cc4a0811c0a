#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <optional>
#include <vector>

namespace velmora {

// One read of a text file kept as its bytes and the start of every line, so that a line costs
// nothing until it is shown. A line ends at LF (a CR before it is no part of the line); a last
// line without an end is a line too, and an empty file has none.
class JournalLines {
public:
    JournalLines() = default;
    explicit JournalLines(QByteArray bytes);

    // The whole file in one read; nothing when it cannot be read (the reason in *error).
    static std::optional<JournalLines> read(const QString& path, QString* error = nullptr);

    qsizetype size() const { return starts_.empty() ? 0 : qsizetype(starts_.size()) - 1; }
    bool isEmpty() const { return size() == 0; }
    // Whether the last byte read ends a line (or nothing was read).
    bool endsWithLineEnd() const { return bytes_.isEmpty() || bytes_.back() == '\n'; }
    // The bytes of one line, without its line end.
    QByteArrayView line(qsizetype index) const;
    // What the lines hold in memory: the bytes and the index.
    qsizetype memoryUse() const;

private:
    QByteArray bytes_;
    // Where every line starts, and one more entry: where a line after the last would start.
    std::vector<qsizetype> starts_;
};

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
