/*
 * Parses a comma-separated address list into one flat list of fields and keeps the latest result
 * in memory. A refresh compares the file's time and size with those of the last successful read,
 * and parses again only when either differs.
 */
#include "shell/AddressListFile.h"

#include "app/TextFile.h"

#include <QFileInfo>

namespace velmora {

namespace {

// One line's fields.
void parseLine(QStringView line, QStringList& fields) {
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        while (i < n && line[i] == u' ')
            ++i;
        QString field;
        if (i < n && line[i] == u'"') {
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    // "" inside quotes stands for one quote.
                    if (i + 1 < n && line[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            // Anything between the closing quote and the comma is dropped.
            while (i < n && line[i] != u',')
                ++i;
        } else {
            const qsizetype start = i;
            while (i < n && line[i] != u',')
                ++i;
            // Spaces before the comma stay in an unquoted field; only leading ones were skipped.
            field = line.sliced(start, i - start).toString();
        }
        fields.append(field);
        // Tested after the append, so a line ending in a comma gives one more, empty field, and a
        // blank line gives one empty field.
        if (i >= n)
            break;
        ++i; // the comma
    }
}

} // namespace

QStringList parseAddressList(const QString& text) {
    QStringList fields;
    const QStringList lines = text.split(u'\n');
    for (qsizetype k = 0; k < lines.size(); ++k) {
        QStringView line(lines[k]);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // The end of the file after its last line end is no line.
        if (k == lines.size() - 1 && line.isEmpty())
            break;
        parseLine(line, fields);
    }
    return fields;
}

AddressListFile::AddressListFile(QString path)
    : path_(std::move(path)) {}

bool AddressListFile::refresh() {
    const QFileInfo info(path_);
    if (!info.exists())
        return false;
    if (info.lastModified() == modified_ && info.size() == size_)
        return false;
    const auto text = textfile::readText(path_);
    if (!text)
        return false;
    // Recorded only after a successful read, so a failed one is tried again at the next call.
    modified_ = info.lastModified();
    size_ = info.size();
    QStringList fresh = parseAddressList(*text);
    // A file saved again with the same fields does not count as a change.
    if (fresh == entries_)
        return false;
    entries_ = std::move(fresh);
    return true;
}

} // namespace velmora
