/*
 * Ties each temporary working folder to the process that makes it, so that a later start can tell
 * from the folder's name whether its owner still runs. scratchFolderTemplate writes the pid into
 * the name and removeStaleScratchFolders reads it back, so the two must keep the same name
 * pattern.
 */
#include "app/ScratchFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Signal 0 delivers nothing and only asks whether the pid exists. An error other than ESRCH, such
// as EPERM for another user's process, still means it runs. Zero and negative pids address process
// groups, hence the check first.
bool processRuns(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

} // namespace

QString scratchFolderTemplate(const QString& what) {
    return QDir::tempPath() + QStringLiteral("/velmora-%1-%2-XXXXXX")
                                  .arg(what)
                                  .arg(QCoreApplication::applicationPid());
}

int removeStaleScratchFolders(const QString& tempFolder) {
    const QDir temp(tempFolder.isEmpty() ? QDir::tempPath() : tempFolder);
    static const QRegularExpression ours(QStringLiteral("^velmora-[a-z]+-(\\d+)-[A-Za-z0-9]{6}$"));
    // QTemporaryDir's own name for the settings' copy of older versions; never the runtime
    // folder, whose name is longer.
    static const QRegularExpression older(QStringLiteral("^velmora-[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QFileInfoList folders =
        temp.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        // lstat does not follow links, so a symbolic link to a folder is skipped.
        struct stat info {};
        if (::lstat(QFile::encodeName(folder.filePath()).constData(), &info) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        const QString name = folder.fileName();
        bool stale = false;
        if (const QRegularExpressionMatch match = ours.match(name); match.hasMatch()) {
            stale = !processRuns(match.captured(1).toLongLong());
        } else if (older.match(name).hasMatch()) {
            // Only what such a copy holds, and old enough that no write can still be going on.
            const QStringList inside =
                QDir(folder.filePath())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            stale = inside.size() <= 1 && (inside.isEmpty() || inside.first() == u"settings.ini") &&
                    folder.lastModified().secsTo(QDateTime::currentDateTime()) > 60;
        }
        // A folder that could be removed only in part is not counted.
        if (stale && QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace velmora
