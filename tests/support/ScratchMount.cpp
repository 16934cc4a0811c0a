/*
 * Mounts a size-limited tmpfs on a temporary folder and lets a test fill, free or write-protect
 * it. Check failure() first: after a failed mount, fill() would write to the disk that holds the
 * temporary folder. fill() and freeSpace() share one filler file.
 */
#include "support/ScratchMount.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace velmora::test {

namespace {

const QString Filler = QStringLiteral(".filler");

} // namespace

ScratchMount::ScratchMount(qint64 bytes) {
    if (geteuid() != 0) {
        failure_ = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("velmora-test", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        failure_ =
            QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    mounted_ = true;
}

ScratchMount::~ScratchMount() {
    // Runs before dir_ removes the folder; MNT_DETACH works even while files in it are open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool ScratchMount::fill() {
    const int fd =
        ::open(QFile::encodeName(file(Filler)).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    // Big pieces first, then single bytes, until not one more byte fits.
    static const char zeros[65536] = {};
    // A short write ends a size too, but its bytes stay; the last size is 1, which cannot be
    // short.
    for (size_t piece = sizeof zeros; piece > 0; piece /= 2)
        while (::write(fd, zeros, piece) == ssize_t(piece)) {
        }
    // Read before close(), which may change errno.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool ScratchMount::freeSpace() {
    return QFile::remove(file(Filler));
}

bool ScratchMount::makeReadOnly() {
    return ::mount(nullptr, QFile::encodeName(dir_.path()).constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace velmora::test
