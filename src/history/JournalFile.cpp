/*
 * Each operation looks the path up anew, leaves the disk work to the text file helpers or to
 * JournalLines, and turns a failure into one line on stderr and a false or empty result. Callers
 * can therefore ignore the result without losing the message.
 */
#include "history/JournalFile.h"

#include "app/Services.h"
#include "app/TextFile.h"

#include <QFileInfo>
#include <cstdio>

namespace velmora {

namespace {

// The error of a text file operation names the file already.
void report(const char* what, const QString& error) {
    std::fprintf(stderr, "velmora: cannot %s the journal: %s\n", what, qUtf8Printable(error));
}

} // namespace

QString journalPath() {
    return textfile::findIgnoringCase(services().appFolder, QStringLiteral("RaVod.vtl"));
}

bool appendJournalLine(const QString& location) {
    const QString path = journalPath();
    QString error;
    if (textfile::appendLine(path, location, &error))
        return true;
    report("append to", error);
    return false;
}

std::optional<JournalLines> readJournal() {
    const QString path = journalPath();
    // A journal that does not exist yet is no failure, so it returns nothing without a report.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QString error;
    auto lines = JournalLines::read(path, &error);
    if (!lines)
        report("read", error);
    return lines;
}

bool clearJournal() {
    const QString path = journalPath();
    QString error;
    if (textfile::writeAtomically(path, QByteArray(textfile::LineEnd), &error))
        return true;
    report("clear", error);
    return false;
}

} // namespace velmora
