#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::localdrives {

// A place the drive list offers: the system's root, the home folder, removable media.
struct Drive {
    QString label;
    QString root;

    bool operator==(const Drive&) const = default;
};

// The drives to offer from the mount points of the system: "/" and the home folder first, then
// every mount under /media, /run/media and /mnt, sorted.
QList<Drive> browsable(const QStringList& mountPoints, const QString& home);

// The drive that holds `path`: the one with the longest root that is a folder above it.
qsizetype driveOf(const QList<Drive>& drives, const QString& path);

} // namespace velmora::localdrives
