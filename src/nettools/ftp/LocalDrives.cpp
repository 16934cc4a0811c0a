/*
 * Builds the list of places to browse from the mount points and finds the place a path belongs to.
 * Both work on path text alone and never touch the disk.
 */
#include "nettools/ftp/LocalDrives.h"

#include <QDir>
#include <algorithm>

namespace velmora::localdrives {

namespace {

bool isBelow(const QString& path, const QString& folder) {
    if (folder == QStringLiteral("/"))
        return path.startsWith(u'/');
    // The added slash keeps "/mnt/usb2" from counting as below "/mnt/usb".
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

QList<Drive> browsable(const QStringList& mountPoints, const QString& home) {
    QList<Drive> drives{{QStringLiteral("/"), QStringLiteral("/")}};
    const QString homeFolder = QDir::cleanPath(home);
    // An empty home is skipped, and a home of "/" would repeat the first entry.
    if (!homeFolder.isEmpty() && homeFolder != QStringLiteral("/"))
        drives.append({QStringLiteral("~ ") + homeFolder, homeFolder});
    QStringList removable;
    for (const QString& mount : mountPoints) {
        // Cleaning drops a trailing slash, so "/mnt/usb/" and "/mnt/usb" are recognised as one
        // mount.
        const QString point = QDir::cleanPath(mount);
        for (const QString& place :
             {QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")})
            if (point.startsWith(place + u'/') && !removable.contains(point))
                removable.append(point);
    }
    std::sort(removable.begin(), removable.end());
    for (const QString& point : removable)
        drives.append({point, point});
    return drives;
}

// With the roots "/" and "/media/usb", "/media/usb/a" gives index 1. Equal roots keep the earlier
// one, and -1 means that no root holds the path.
qsizetype driveOf(const QList<Drive>& drives, const QString& path) {
    qsizetype best = -1;
    for (qsizetype i = 0; i < drives.size(); ++i)
        if (isBelow(path, drives[i].root) &&
            (best < 0 || drives[i].root.size() > drives[best].root.size()))
            best = i;
    return best;
}

} // namespace velmora::localdrives
