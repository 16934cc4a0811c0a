#pragma once

#include <QString>
#include <QStringList>

// The favorites file: an RTF document whose plain text is the favorites text.
namespace velmora::favorites {

inline const QString FileName = QStringLiteral("Favorites.dlx");

// The favorites file in a folder, whatever the letter case of a file copied from Windows.
QString filePath(const QString& folder);

struct LoadResult {
    QStringList entries;
    bool missing = false; // there is no file yet: a first start
    QString error;        // why the file could not be read, naming it; empty when it was
};

// Reads the list. A file that is not RTF is taken as its plain text (UTF-8 or Windows-1251).
LoadResult load(const QString& path);

// Replaces the file with the list; the new file is renamed over the old one, so a failure
// leaves the old file as it was. On failure returns false and puts the reason into *error.
bool save(const QString& path, const QStringList& entries, QString* error);

// Keeps a copy of a file that could not be read beside it (path + ".bak"), before it is
// replaced. On failure returns false and puts the reason into *error.
bool keepCopy(const QString& path, QString* error);

} // namespace velmora::favorites
