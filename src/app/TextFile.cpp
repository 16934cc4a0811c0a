#include "app/TextFile.h"

#include "platform/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::textfile {

namespace {

// "<path>: <reason>", so that a message about a file says which file it is.
void setError(QString* error, const QString& path, const QString& reason) {
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// What has to come before a new line so that it starts on a line of its own: nothing after a
// line end, LF after a lone CR (a line end cut in two), CR LF after any other last byte.
QByteArrayView lineStartAfter(char lastByte) {
    if (lastByte == '\n')
        return {};
    if (lastByte == '\r')
        return "\n";
    return LineEnd;
}

// Waits for the file's exclusive lock; a signal that comes meanwhile does not end the wait. A
// file system without locks (ENOLCK, EOPNOTSUPP) still takes the line, unlocked, rather than
// lose it.
void lockWhole(int descriptor) {
    while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
}

} // namespace

bool appendLine(const QString& path, const QString& line, QString* error) {
    // One descriptor and one write, appending, so that the line lands at the end even when
    // another process wrote meanwhile, and a failure of the write itself is seen here. (A line
    // per navigation: plain system calls keep it to a few microseconds.)
    // The look at the last byte and the write are one step for every writer that locks the
    // file as well (another copy of the program on a shared folder): the lock is advisory and
    // ends with the descriptor.
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    struct stat info {};
    if (file.valid())
        lockWhole(file.get());
    if (!file.valid() || ::fstat(file.get(), &info) != 0) {
        setError(error, path, qt_error_string(errno));
        return false;
    }
    const off_t oldSize = info.st_size;
    QByteArray bytes;
    if (oldSize > 0) {
        char last = '\n';
        if (::pread(file.get(), &last, 1, oldSize - 1) != 1) {
            setError(error, path, qt_error_string(errno));
            return false;
        }
        bytes.append(lineStartAfter(last));
    }
    bytes.append(line.toUtf8());
    bytes.append(LineEnd);
    ssize_t written = ::write(file.get(), bytes.constData(), size_t(bytes.size()));
    // A short write sets no error of its own: the rest, written again, tells why it failed.
    if (written >= 0 && written < bytes.size()) {
        const ssize_t more =
            ::write(file.get(), bytes.constData() + written, size_t(bytes.size() - written));
        written = more < 0 ? -1 : written + more;
    }
    if (written == bytes.size())
        return true;
    QString reason = written < 0 ? qt_error_string(errno)
                                 : QStringLiteral("only part of the line could be written");
    // Half a line would glue the next one onto it: the file goes back to what it was.
    if (::ftruncate(file.get(), oldSize) != 0)
        reason += QStringLiteral("; the file could not be cut back to its old size: ") +
                  qt_error_string(errno);
    setError(error, path, reason);
    return false;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    // Unbuffered: a buffered QSaveFile may take the text into its buffer, fail the real write
    // on a full disk and still commit an empty file over the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, path, file.errorString());
        return false;
    }
    qint64 written = file.write(bytes);
    // A short write sets no error of its own: the rest, written again, tells why it failed.
    if (written >= 0 && written < bytes.size() && file.error() == QFileDevice::NoError) {
        const qint64 more = file.write(bytes.constData() + written, bytes.size() - written);
        written = more < 0 ? -1 : written + more;
    }
    if (written != bytes.size() || file.error() != QFileDevice::NoError || !file.flush()) {
        const QString reason = file.error() != QFileDevice::NoError
                                   ? file.errorString()
                                   : QStringLiteral("only part of the file could be written");
        file.cancelWriting();
        setError(error, path, reason);
        return false;
    }
    if (!file.commit()) {
        setError(error, path, file.errorString());
        return false;
    }
    return true;
}

QString decodeLine(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251.decode(bytes);
}

namespace {

std::optional<QByteArray> readAll(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, path, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<QStringList> readLines(const QString& path, QString* error) {
    const std::optional<QByteArray> bytes = readAll(path, error);
    if (!bytes)
        return std::nullopt;
    QStringList lines;
    const QByteArrayView all(*bytes);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        const bool lastWithoutEnd = end < 0;
        if (lastWithoutEnd)
            end = all.size();
        qsizetype stop = end;
        if (stop > start && all.at(stop - 1) == '\r')
            --stop;
        lines.append(decodeLine(all.sliced(start, stop - start)));
        start = end + 1;
    }
    return lines;
}

std::optional<QString> readText(const QString& path, QString* error) {
    const std::optional<QStringList> lines = readLines(path, error);
    if (!lines)
        return std::nullopt;
    QString text;
    for (const QString& line : *lines) {
        text += line;
        text += QLatin1String(LineEnd);
    }
    return text;
}

QString findIgnoringCase(const QString& folder, const QString& name) {
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return exact;
}

} // namespace velmora::textfile
