/*
 * Tests how chooseAppFolder picks the folder for the user's files: the program's own when it can
 * be written, the data folder when the program is installed or its folder is read-only, and the
 * program's again when the data folder cannot be made. Each test builds its folders in temporary
 * places, then compares the chosen folder, the notices and, where it matters, what is on disk.
 * ReadOnlyFolder supplies the unwritable program folder; its failure() has to be asked first, as a
 * folder that could not be set up makes the test skip.
 */
#include "app/Services.h"
#include "support/ScratchMount.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <unistd.h>

using namespace velmora;
using test::ScratchMount;

namespace {

// A failed open marks the test as failed but returns only from this helper, so the caller runs on.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives a marker instead of empty bytes, so a comparison tells a
// missing copy from an empty one.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A program folder holding the given files that the program cannot write: a read-only tmpfs
// as root (who may write anywhere else), a folder without write permission otherwise.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QList<std::pair<QString, QByteArray>>& files) {
        // Permission bits do not stop root from writing, so root needs a mount that refuses writes
        // itself.
        if (geteuid() == 0) {
            mount_ = std::make_unique<ScratchMount>(64 * 1024);
            if (!mount_->failure().isEmpty()) {
                failure_ = mount_->failure();
                return;
            }
            path_ = mount_->path();
        } else {
            path_ = dir_.path();
        }
        // The files have to be written before the folder is locked below. They are made read-only
        // too, so a copy that merely kept their permissions would lack the owner's write bit,
        // which the copying test looks for.
        for (const auto& [name, bytes] : files) {
            write(QDir(path_).filePath(name), bytes);
            QFile::setPermissions(QDir(path_).filePath(name),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        }
        // The execute bit stays, since without it the files inside could not be opened by path.
        const bool readOnly =
            mount_ ? mount_->makeReadOnly()
                   : QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (!readOnly)
            failure_ = QStringLiteral("cannot make the folder read-only");
    }
    // This body runs before the members are destroyed, so dir_ finds its folder writable again
    // when it removes the files in it.
    ~ReadOnlyFolder() {
        if (!mount_)
            QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
    }
    const QString& failure() const { return failure_; }
    const QString& path() const { return path_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<ScratchMount> mount_;
    QString path_;
    QString failure_;
};

} // namespace

class AppFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void writableProgramFolderHoldsTheFiles() {
        QTemporaryDir program;
        QTemporaryDir data;
        const AppFolderChoice choice = chooseAppFolder(program.path(), data.filePath(u"v"_qs));
        QCOMPARE(choice.folder, program.path());
        QCOMPARE(choice.notices, QStringList());
        QVERIFY(!QFileInfo::exists(data.filePath(u"v"_qs)));
    }

    // An installed program (bin beside share/velmora) keeps the user's files in the data
    // folder even when its own folder could be written (as root), and reads its pictures
    // from share/velmora; a build folder reads them beside itself.
    void installedProgramUsesTheDataFolder() {
        QTemporaryDir prefix;
        const QString bin = prefix.filePath(u"bin"_qs);
        const QString shared = prefix.filePath(u"share/velmora"_qs);
        QVERIFY(QDir().mkpath(bin));
        // Asked before share/velmora exists, so bin is its own data folder; the same call gives
        // the shared folder once that has been made.
        QCOMPARE(installedDataFolder(bin), bin);
        QVERIFY(QDir().mkpath(shared));
        QTemporaryDir data;
        const AppFolderChoice choice = chooseAppFolder(bin, data.filePath(u"v"_qs));
        QCOMPARE(choice.folder, data.filePath(u"v"_qs));
        QVERIFY(QFileInfo(choice.folder).isDir());
        QCOMPARE(installedDataFolder(bin), shared);
    }

    void readOnlyProgramFolderIsCopiedNeverOverwriting() {
        ReadOnlyFolder program({{u"Favorites.dlx"_qs, "favorites"},
                                {u"ravod.VTL"_qs, "old journal\r\n"},
                                {u"fdb.txt"_qs, "a.test\r\n"}});
        if (!program.failure().isEmpty())
            QSKIP(qPrintable(program.failure()));
        QTemporaryDir home;
        const QString data = home.filePath(u"share/velmora"_qs);
        QVERIFY(QDir().mkpath(data));
        // This name differs from the program's ravod.VTL only in case, so the two have to be
        // matched regardless of case. The newer text must survive, and no second file in the other
        // spelling may appear beside it.
        write(QDir(data).filePath(u"RaVod.vtl"_qs), "newer journal\r\n");

        const AppFolderChoice choice = chooseAppFolder(program.path(), data);
        QCOMPARE(choice.folder, data);
        QCOMPARE(read(QDir(data).filePath(u"Favorites.dlx"_qs)), QByteArray("favorites"));
        QCOMPARE(read(QDir(data).filePath(u"fdb.txt"_qs)), QByteArray("a.test\r\n"));
        QCOMPARE(read(QDir(data).filePath(u"RaVod.vtl"_qs)), QByteArray("newer journal\r\n"));
        QVERIFY(!QFileInfo::exists(QDir(data).filePath(u"ravod.VTL"_qs)));
        QVERIFY(QFile::permissions(QDir(data).filePath(u"Favorites.dlx"_qs)) &
                QFileDevice::WriteOwner);
        // One line says where the files went, which were copied and which were kept.
        QCOMPARE(choice.notices.size(), 1);
        const QString& notice = choice.notices.first();
        QVERIFY2(notice.contains(program.path()) && notice.contains(data) &&
                     notice.contains(u"Favorites.dlx"_qs) && notice.contains(u"ravod.VTL"_qs),
                 qPrintable(notice));

        // Decided once: the next start finds the copies and copies nothing again.
        const AppFolderChoice again = chooseAppFolder(program.path(), data);
        QCOMPARE(again.folder, data);
        // The second start still gives a notice, only without the word for copying.
        QVERIFY2(!again.notices.first().contains(u"copied"_qs), qPrintable(again.notices.first()));
    }

    void readOnlyFolderWithoutFilesSaysNothing() {
        ReadOnlyFolder program({});
        if (!program.failure().isEmpty())
            QSKIP(qPrintable(program.failure()));
        QTemporaryDir home;
        const AppFolderChoice choice = chooseAppFolder(program.path(), home.filePath(u"v"_qs));
        QCOMPARE(choice.folder, home.filePath(u"v"_qs));
        QVERIFY(QFileInfo(choice.folder).isDir());
        QCOMPARE(choice.notices, QStringList());
    }

    void dataFolderThatCannotBeMadeIsReported() {
        ReadOnlyFolder program({{u"Favorites.dlx"_qs, "favorites"}});
        if (!program.failure().isEmpty())
            QSKIP(qPrintable(program.failure()));
        QTemporaryDir home;
        // A regular file stands where a parent folder is needed, so making the data folder fails
        // for root too.
        write(home.filePath(u"file"_qs), "not a folder");
        const QString data = home.filePath(u"file/velmora"_qs);
        const AppFolderChoice choice = chooseAppFolder(program.path(), data);
        // The user's list is still read where it is.
        QCOMPARE(choice.folder, program.path());
        QCOMPARE(choice.notices.size(), 1);
        QVERIFY2(choice.notices.first().contains(data), qPrintable(choice.notices.first()));
    }
};

QTEST_GUILESS_MAIN(AppFolderTest)
#include "tst_AppFolder.moc"
