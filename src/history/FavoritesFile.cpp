/*
 * Reads and writes the favorites file, which is saved as RTF but may also be plain text when read.
 * load() goes from bytes to text to entries, and save() goes the other way through buildText().
 * keepCopy() puts the unparsed bytes into a ".bak" file beside it.
 */
#include "history/FavoritesFile.h"

#include "app/TextFile.h"
#include "history/FavoritesText.h"
#include "history/RtfReader.h"
#include "history/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::favorites {

namespace {

// A message about the file names the file.
QString inFile(const QString& path, const QString& reason) {
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString filePath(const QString& folder) {
    return textfile::findIgnoringCase(folder, FileName);
}

LoadResult load(const QString& path) {
    LoadResult result;
    QFile file(path);
    // A missing file is no error: missing is set and error stays empty.
    if (!file.exists()) {
        result.missing = true;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = inFile(path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll() can return only part of the file when it fails, so the error is checked before the
    // bytes are used.
    if (file.error() != QFileDevice::NoError) {
        result.error = inFile(path, file.errorString());
        return result;
    }
    const QString text = rtf::isRtf(bytes) ? rtf::toPlainText(bytes) : textfile::decodeLine(bytes);
    ParsedText parsed = parseText(text);
    // Entries are passed on even if parsing reports an error, so callers must look at error first.
    result.entries = std::move(parsed.entries);
    if (!parsed.error.isEmpty())
        result.error = inFile(path, parsed.error);
    return result;
}

bool save(const QString& path, const QStringList& entries, QString* error) {
    return textfile::writeAtomically(path, rtf::fromPlainText(buildText(entries)), error);
}

bool keepCopy(const QString& path, QString* error) {
    // Nothing to copy counts as success.
    if (!QFileInfo::exists(path))
        return true;
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly)) {
        if (error)
            *error = inFile(path, original.errorString());
        return false;
    }
    const QByteArray bytes = original.readAll();
    if (original.error() != QFileDevice::NoError) {
        if (error)
            *error = inFile(path, original.errorString());
        return false;
    }
    return textfile::writeAtomically(path + QStringLiteral(".bak"), bytes, error);
}

} // namespace velmora::favorites
