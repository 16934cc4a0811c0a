#include "history/FavoritesFile.h"

#include "app/TextFile.h"
#include "history/FavoritesText.h"
#include "history/RtfReader.h"
#include "history/RtfWriter.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::favorites {

QString filePath(const QString& folder) {
    return textfile::findIgnoringCase(folder, FileName);
}

LoadResult load(const QString& path) {
    LoadResult result;
    QFile file(path);
    if (!file.exists()) {
        result.missing = true;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    const QString text = rtf::isRtf(bytes) ? rtf::toPlainText(bytes) : textfile::decodeLine(bytes);
    ParsedText parsed = parseText(text);
    result.entries = std::move(parsed.entries);
    result.error = std::move(parsed.error);
    return result;
}

bool save(const QString& path, const QStringList& entries, QString* error) {
    return textfile::writeAtomically(path, rtf::fromPlainText(buildText(entries)), error);
}

bool keepCopy(const QString& path, QString* error) {
    if (!QFileInfo::exists(path))
        return true;
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly)) {
        if (error)
            *error = original.errorString();
        return false;
    }
    return textfile::writeAtomically(path + QStringLiteral(".bak"), original.readAll(), error);
}

} // namespace velmora::favorites
