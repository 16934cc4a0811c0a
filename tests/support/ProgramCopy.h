#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <unistd.h>

namespace velmora::test {

// Puts a file of the build into `folder`: a hard link where the file system allows it (the
// build's program is large), else a copy. The real-program tests start the program from a
// folder of their own, so that the files it keeps beside itself land there.
inline bool placeBeside(const QString& source, const QString& folder) {
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    return ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) ==
               0 ||
           QFile::copy(source, target);
}

// The environment of a user whose home, settings, data and runtime folders are in `home`.
inline QProcessEnvironment homeEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    return env;
}

} // namespace velmora::test
