#include "app/AppFolderLock.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A socket path is a line of text; anything longer is no announcement of ours.
constexpr qint64 MaxAnnouncement = 4096;

} // namespace

AppFolderLock::AppFolderLock(QString folder)
    : path_(QDir(folder).filePath(FileName)) {}

AppFolderLock::~AppFolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

AppFolderLock::State AppFolderLock::tryTake(QString* error) {
    if (fd_ >= 0)
        return State::Taken;
    const auto fail = [&](const QString& reason) {
        if (error != nullptr)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), reason);
        return State::Failed;
    };
    // Not handed to the programs this one starts (the web engine's processes, the launcher's),
    // which would otherwise keep the lock after it ends.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(systemError());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        ::close(fd);
        if (cause == EWOULDBLOCK)
            return State::Held;
        errno = cause;
        return fail(systemError());
    }
    fd_ = fd;
    // What an earlier holder announced is no longer true.
    if (::ftruncate(fd_, 0) != 0)
        return fail(systemError());
    return State::Taken;
}

bool AppFolderLock::announce(const QString& socketPath, QString* error) {
    if (fd_ < 0)
        return false;
    const QByteArray line = QFile::encodeName(socketPath) + '\n';
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, line.constData(), size_t(line.size()), 0) != ssize_t(line.size())) {
        if (error != nullptr)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), systemError());
        return false;
    }
    return true;
}

QString AppFolderLock::announcedSocket() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(MaxAnnouncement);
    if (!bytes.endsWith('\n'))
        return {}; // none, or being written
    return QFile::decodeName(bytes.chopped(1));
}

} // namespace velmora
