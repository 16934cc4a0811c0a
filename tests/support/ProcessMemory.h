#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

namespace velmora::test {

// The resident size of this process in KiB; -1 when /proc cannot tell.
inline qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace velmora::test
