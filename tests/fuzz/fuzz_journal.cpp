// The journal reader on any file: one entry per line, each line's valid UTF-8 back byte for
// byte, other lines one character per byte (Windows-1251); and a line appended to any journal
// comes back as one more entry after the old ones, never glued onto the last of them.
#include "FuzzCheck.h"
#include "app/Services.h"
#include "history/JournalFile.h"
#include "history/JournalLines.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

// The lines of the bytes as the journal defines them: ended by LF, a CR before it dropped.
QList<QByteArray> rawLines(QByteArrayView bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line.toByteArray());
        start = end + 1;
    }
    return lines;
}

// The journal as the program reads it, every line decoded.
std::optional<QStringList> readDecoded() {
    const std::optional<JournalLines> lines = readJournal();
    if (!lines)
        return std::nullopt;
    LineDecoder decoder;
    QStringList texts;
    for (qsizetype i = 0; i < lines->size(); ++i)
        texts.append(decoder.decode(lines->line(i)));
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    services().appFolder = folder.path();
    const QByteArrayView bytes(data, qsizetype(size));
    {
        QFile file(folder.filePath(QStringLiteral("RaVod.vtl")));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes.data(), bytes.size()) == bytes.size());
    }
    const QList<QByteArray> raw = rawLines(bytes);
    const std::optional<QStringList> lines = readDecoded();
    FUZZ_CHECK(lines.has_value());
    FUZZ_CHECK(lines->size() == raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString& line = lines->at(i);
        FUZZ_CHECK(line.toUtf8() == raw[i] || line.size() == raw[i].size());
    }

    const QString added = QStringLiteral("http://added.test/");
    FUZZ_CHECK(appendJournalLine(added));
    const std::optional<QStringList> after = readDecoded();
    FUZZ_CHECK(after.has_value());
    FUZZ_CHECK(after->size() == lines->size() + 1);
    FUZZ_CHECK(after->last() == added);
    FUZZ_CHECK(after->first(lines->size()) == *lines);
    return 0;
}
