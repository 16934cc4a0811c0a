/*
 * Drives the favorites and journal writers against a small disk that is filled on purpose, then
 * compares the bytes left on it with those from before. The tests share a pattern: write something
 * while there is room, fill the disk, let the next write fail, and check both the report and the
 * file. The last test needs no full disk; it starts from a journal whose final line was cut off.
 */
#include "app/Program.h"
#include "app/WindowRegistry.h"
#include "history/FavoritesFile.h"
#include "history/HistoryWindows.h"
#include "history/JournalFile.h"
#include "support/ScratchMount.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace velmora;
using test::ScratchMount;
using test::TestEnvironment;

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so the result proves
// something when compared with non-empty contents.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The journal and the favorites on a disk that fails: nothing the user has is lost or cut.
class FileFailuresTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        // Must come before registry().show(), which asks for a window by its name.
        registerHistoryWindows(registry());
    }

    void favoritesOnAFullDiskKeepTheOldFile() {
        // Declared before the environment, so it is destroyed after it, and the disk outlives
        // whatever the environment cleans up.
        ScratchMount disk(256 * 1024);
        if (!disk.failure().isEmpty())
            QSKIP(qPrintable(disk.failure()));
        TestEnvironment env;
        services().appFolder = disk.path();
        const QString path = disk.file(favorites::FileName);
        QString error;
        QVERIFY(favorites::save(path, {u"Old - http://old.test/"_qs}, &error));
        const QByteArray old = bytesOf(path);

        Window* window = registry().show(u"frmFavor"_qs);
        // The direct call returns after the entry is added, so the change is pending before the
        // disk fills up.
        QVERIFY(QMetaObject::invokeMethod(window, "AddFromBrowser", Qt::DirectConnection,
                                          Q_ARG(QString, u"New - http://new.test/"_qs)));
        QVERIFY(disk.fill());
        window->close();
        // No event loop runs here, so deferred deletions are delivered by hand; the window's end
        // is then complete before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(env.dialogs().shown.size(), 1);
        const test::ScriptedDialogs::Shown& box = env.dialogs().last();
        QVERIFY2(box.text.contains(path), qPrintable(box.text));
        QCOMPARE(box.title, u"Velmora"_qs);
        QCOMPARE(bytesOf(path), old);
        // Without QDir::Hidden, names starting with a dot are not listed on Unix, so the disk's
        // own .filler does not upset the comparison.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files),
                 QStringList{favorites::FileName}); // no half-written copy left beside it
    }

    void fullDiskIsToldAsSuchInTheUsersLanguage() {
        ScratchMount disk(64 * 1024);
        if (!disk.failure().isEmpty())
            QSKIP(qPrintable(disk.failure()));
        // Has to precede the failing save, whose reason is expected in Russian below.
        program::installQtTranslations(*qApp);
        const QString path = disk.file(favorites::FileName);
        QVERIFY(disk.fill());
        // One block free: the first write is cut short at its end, and the rest fails.
        QFile filler(disk.file(u".filler"_qs));
        QVERIFY(filler.resize(filler.size() - 4096));
        QString error;
        // 20000 characters need well over the 4096 bytes just freed, so the write starts and then
        // runs out of room.
        QVERIFY(!favorites::save(path, {u"Long - http://long.test/?q="_qs + QString(20000, u'x')},
                                 &error));
        QCOMPARE(error, path + u": Нет свободного места на устройстве"_qs);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList());
    }

    void journalAppendOnAFullDiskLeavesTheFileAsItWas() {
        ScratchMount disk(256 * 1024);
        if (!disk.failure().isEmpty())
            QSKIP(qPrintable(disk.failure()));
        TestEnvironment env;
        services().appFolder = disk.path();
        // Leaves 16 bytes in the file: 14 for the address and 2 for the line end.
        QVERIFY(appendJournalLine(u"http://a.test/"_qs));
        QVERIFY(disk.fill());
        // Longer than what is left of the file's last block: the write is cut short.
        const QString longLine = u"http://b.test/?q="_qs + QString(9000, u'x');
        QVERIFY(!appendJournalLine(longLine));
        // Whatever part of the long line reached the disk must be gone again, back to those 16
        // bytes.
        QCOMPARE(bytesOf(journalPath()), QByteArray("http://a.test/\r\n"));

        QVERIFY(disk.freeSpace());
        // A later append must start right after the first line, with no remains of the failed one
        // between them.
        QVERIFY(appendJournalLine(u"http://c.test/"_qs));
        QCOMPARE(bytesOf(journalPath()), QByteArray("http://a.test/\r\nhttp://c.test/\r\n"));
    }

    void journalWhoseLastLineHasNoLineEnd() {
        TestEnvironment env;
        env.writeFile(u"RaVod.vtl"_qs, "http://a.test/\r\nhttp://cut.te");
        QVERIFY(appendJournalLine(u"http://b.test/"_qs));
        QCOMPARE(env.readFile(u"RaVod.vtl"_qs),
                 QByteArray("http://a.test/\r\nhttp://cut.te\r\nhttp://b.test/\r\n"));
        const std::optional<JournalLines> lines = readJournal();
        QVERIFY(lines.has_value());
        // The closing line end does not count as a fourth, empty line; lines are numbered from 0
        // and come back without their line ends.
        QCOMPARE(lines->size(), 3);
        QCOMPARE(lines->line(1), QByteArray("http://cut.te"));
        QCOMPARE(lines->line(2), QByteArray("http://b.test/"));
    }
};

// The full application object is needed here, since a test opens a window.
QTEST_MAIN(FileFailuresTest)
#include "tst_FileFailures.moc"
