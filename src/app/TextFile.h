#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Text files of the program: UTF-8 written, CR LF after every line; read as UTF-8, line by
// line falling back to Windows-1251 where a line is not valid UTF-8 (files of the Windows
// program). Each call opens and closes its file.
namespace velmora::textfile {

inline constexpr char LineEnd[] = "\r\n";

// Appends one line and CR LF, creating the file when missing. The line starts on a line of its
// own when the file's last line has no line end (a file cut by a crash or a copy). Either the
// whole line is written or the file is left as it was. On failure returns false and puts
// "<path>: <reason>" into *error.
bool appendLine(const QString& path, const QString& line, QString* error = nullptr);

// Replaces the file with the given bytes; a new file is written, checked and renamed over the
// old one, so any failure (a full disk too) leaves the old file whole. On failure returns false
// and puts "<path>: <reason>" into *error.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Every line without its line end (LF or CR LF); nothing when the file cannot be read, with
// "<path>: <reason>" in *error.
std::optional<QStringList> readLines(const QString& path, QString* error = nullptr);

// One line of bytes as text: UTF-8 when valid, otherwise Windows-1251.
QString decodeLine(QByteArrayView bytes);

// The whole text of a file decoded as above, its line ends kept.
std::optional<QString> readText(const QString& path, QString* error = nullptr);

// The file of this name in the folder, matched without regard to letter case when no file
// has exactly this name; the exact path when neither exists.
QString findIgnoringCase(const QString& folder, const QString& name);

} // namespace velmora::textfile
