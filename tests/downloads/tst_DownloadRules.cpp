#include "downloads/DownloadRules.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::downloads;

namespace {

void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class DownloadRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::failOnUnexpectedWarnings(); }

    void namesAreMadeSafe_data() {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << QStringLiteral("отчёт 2024.pdf")
                               << QStringLiteral("отчёт 2024.pdf");
        QTest::newRow("parent folder")
            << QStringLiteral("../../etc/passwd") << QStringLiteral("_.._etc_passwd");
        QTest::newRow("leading dot") << QStringLiteral(".bashrc") << QStringLiteral("bashrc");
        QTest::newRow("slashes") << QStringLiteral("a/b\\c.txt") << QStringLiteral("a_b_c.txt");
        QTest::newRow("control characters")
            << QStringLiteral("a\nb\tc\x7f.txt") << QStringLiteral("abc.txt");
        QTest::newRow("trailing dots and spaces")
            << QStringLiteral("name. . ") << QStringLiteral("name");
        QTest::newRow("nothing left") << QStringLiteral(" ..\n") << QStringLiteral("download");
    }
    void namesAreMadeSafe() {
        QFETCH(QString, suggested);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(suggested), safe);
    }

    // Names of every width of character, with and without extensions, around the cut: each
    // fills its room, and every copy of it with all its suffixes fits a file name.
    void everyNameMadeFitsWithAllItsSuffixes() {
        const QStringList letters{QStringLiteral("a"), QStringLiteral("ж"), QStringLiteral("中"),
                                  QStringLiteral("😀")};
        const QStringList extensions{QString(), QStringLiteral(".pdf"), QStringLiteral(".tar.gz"),
                                     QStringLiteral(".жжжж")};
        const auto bytes = [](const QString& text) { return text.toUtf8().size(); };
        const auto withSuffixes = [](const QString& name) {
            return (name + PartSuffix + EngineSuffix).toUtf8().size();
        };
        QRandomGenerator random(32);
        for (int i = 0; i < 500; ++i) {
            const QString extension = extensions[random.bounded(int(extensions.size()))];
            QString stem;
            const int wanted = 150 + random.bounded(200);
            while (bytes(stem) < wanted)
                stem += letters[random.bounded(int(letters.size()))];
            const QString name = stem + extension;
            const QString safe = safeFileName(name);
            const QByteArray what = name.toUtf8();
            QVERIFY2(bytes(safe) <= MaxSafeNameBytes, what);
            QVERIFY2(safe.endsWith(extension), what);
            const QString kept = safe.chopped(extension.size());
            QVERIFY2(stem.startsWith(kept), what);
            if (kept.size() < stem.size()) {
                // Cut where the next character would no longer fit.
                const qsizetype next = stem[kept.size()].isHighSurrogate() ? 2 : 1;
                QVERIFY2(bytes(safe) + bytes(stem.mid(kept.size(), next)) > MaxSafeNameBytes, what);
            } else {
                QCOMPARE(safe, name);
            }
            for (const int number : {0, 1, 99, MaxNameNumber}) {
                // A name made safe is never cut again by its number.
                const QString numbered = numberedName(safe, number);
                QCOMPARE(numbered,
                         number == 0
                             ? safe
                             : QStringLiteral("%1 (%2)%3").arg(kept).arg(number).arg(extension));
                QVERIFY2(withSuffixes(numbered) <= MaxFileNameBytes, numbered.toUtf8());
                // A name the user typed is cut only as far as it must be.
                QVERIFY2(withSuffixes(numberedName(name, number)) <= MaxFileNameBytes, what);
            }
        }
    }

    void theLongestCopyOfALongNameCanBeWritten() {
        QTemporaryDir dir;
        for (const QString& name : {QString(300, u'a') + QStringLiteral(".pdf"), QString(200, u'ж'),
                                    QStringLiteral("😀").repeated(80) + QStringLiteral(".tar.gz")}) {
            const QString safe = safeFileName(name);
            touch(QDir(dir.path()).filePath(numberedName(safe, MaxNameNumber)) + PartSuffix +
                  EngineSuffix);
            // The first two copies, as the engine writes them.
            for (int copy = 0; copy < 2; ++copy) {
                const QString path = freeFilePath(dir.path(), safe);
                QCOMPARE(QFileInfo(path).fileName(), numberedName(safe, copy));
                touch(path + PartSuffix + EngineSuffix);
            }
        }
    }

    // A link whose target is missing holds its name as a file does.
    void danglingLinksAreTaken_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("the name") << QStringLiteral("a.zip");
        QTest::newRow("its part file") << QStringLiteral("a.zip") + PartSuffix;
        QTest::newRow("the engine's file") << QStringLiteral("a.zip") + PartSuffix + EngineSuffix;
    }
    void danglingLinksAreTaken() {
        QFETCH(QString, link);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("missing")), folder.filePath(link)));
        QCOMPARE(freeFilePath(dir.path(), QStringLiteral("a.zip")),
                 folder.filePath(QStringLiteral("a (1).zip")));
    }

    void existingFilesAndRunningDownloadsAreNeverTaken() {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        QCOMPARE(freeFilePath(dir.path(), QStringLiteral("a.zip")),
                 folder.filePath(QStringLiteral("a.zip")));
        touch(folder.filePath(QStringLiteral("a.zip")));
        touch(folder.filePath(QStringLiteral("a (1).zip") + PartSuffix));
        const QSet<QString> running{folder.filePath(QStringLiteral("a (2).zip"))};
        QCOMPARE(freeFilePath(dir.path(), QStringLiteral("a.zip"), running),
                 folder.filePath(QStringLiteral("a (3).zip")));
        touch(folder.filePath(QStringLiteral("b.tar.gz")));
        QCOMPARE(freeFilePath(dir.path(), QStringLiteral("b.tar.gz")),
                 folder.filePath(QStringLiteral("b (1).tar.gz")));
        touch(folder.filePath(QStringLiteral("README")));
        QCOMPARE(freeFilePath(dir.path(), QStringLiteral("README")),
                 folder.filePath(QStringLiteral("README (1)")));
    }

    void aFinishedPartFileNeverReplacesAFile() {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString wanted = folder.filePath(QStringLiteral("f.bin"));
        {
            QFile part(wanted + PartSuffix);
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write("new");
        }
        // A file of the same name appeared while the download ran.
        {
            QFile other(wanted);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("old");
        }
        QString error;
        const QString final = finishPartFile(wanted + PartSuffix, wanted, &error);
        QCOMPARE(final, folder.filePath(QStringLiteral("f (1).bin")));
        QFile old(wanted);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QVERIFY(!QFile::exists(wanted + PartSuffix));
        QVERIFY(finishPartFile(wanted + PartSuffix, wanted, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void textsForSizesRatesAndTimes() {
        QCOMPARE(sizeText(512), QStringLiteral("512 Б"));
        QCOMPARE(sizeText(1536), QStringLiteral("1,5 КБ"));
        QCOMPARE(sizeText(300ll * 1024 * 1024), QStringLiteral("300 МБ"));
        QCOMPARE(rateText(2.5 * 1024 * 1024), QStringLiteral("2,5 МБ/с"));
        QCOMPARE(timeLeftText(59), QStringLiteral("59 с"));
        QCOMPARE(timeLeftText(125), QStringLiteral("2 мин 05 с"));
        QCOMPARE(timeLeftText(3 * 3600 + 7 * 60), QStringLiteral("3 ч 07 мин"));
        QCOMPARE(failureText(DownloadFailure::NoSpace),
                 QStringLiteral("Нет свободного места на устройстве"));
    }

    void rateFollowsTheLastSeconds() {
        RateMeter meter;
        meter.add(0, 0);
        QCOMPARE(meter.bytesPerSecond(), 0.0);
        for (int t = 1; t <= 50; ++t)
            meter.add(t * 200, qint64(t) * 200 * (t <= 25 ? 1000 : 100));
        // The first seconds ran at a million bytes a second, the last three at a tenth.
        QVERIFY2(meter.bytesPerSecond() > 0 && meter.bytesPerSecond() < 200000,
                 QByteArray::number(meter.bytesPerSecond()));
    }

    void listFileKeepsRowsHidesPasswordsAndMarksRunningInterrupted() {
        QList<DownloadRecord> records;
        records.append({QStringLiteral("/home/u/Загрузки/a\tb.zip"),
                        QStringLiteral("http://bob:secret@127.0.0.1/a?Password=hunter2&x=1"), 10,
                        20, RecordState::Running, QString()});
        records.append({QStringLiteral("/d/b.bin"), QStringLiteral("http://h/b"), 5, -1,
                        RecordState::Failed, QStringLiteral("Сервер прервал передачу")});
        records.append({QStringLiteral("/d/c.bin"), QStringLiteral("http://h/c"), 7, 7,
                        RecordState::Completed, QString()});
        const QByteArray bytes = writeDownloadList(records);
        QVERIFY(!bytes.contains("secret"));
        QVERIFY(!bytes.contains("hunter2"));
        const QList<DownloadRecord> read =
            readDownloadList(bytes + "broken line\nnot-a-state\t1\t2\t%2Fx\thttp://h/\n");
        QCOMPARE(read.size(), 3);
        QCOMPARE(read[0].path, records[0].path);
        QCOMPARE(read[0].state, RecordState::Interrupted);
        QCOMPARE(read[0].received, 10);
        QCOMPARE(read[0].total, 20);
        QVERIFY(read[0].address.startsWith(QStringLiteral("http://bob@127.0.0.1/a?Password=")));
        QCOMPARE(read[1].state, RecordState::Failed);
        QCOMPARE(read[1].failure, records[1].failure);
        QCOMPARE(read[2].state, RecordState::Completed);
    }

    void floodGuardAsksFromTheFourthDownloadWithoutAGesture() {
        FloodGuard guard;
        using D = FloodGuard::Decision;
        const quintptr page = 1;
        const quintptr other = 2;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(guard.onDownload(page, false), D::Allow);
        QCOMPARE(guard.onDownload(page, false), D::Ask);
        guard.answered(page, false);
        QCOMPARE(guard.onDownload(page, false), D::Refuse);
        // A gesture's download is the user's own; the count of the page stays.
        QCOMPARE(guard.onDownload(page, true), D::Allow);
        QCOMPARE(guard.onDownload(other, false), D::Allow);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(guard.onDownload(page, false), D::Allow);
        QCOMPARE(guard.onDownload(page, false), D::Refuse);
        guard.navigated(page);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(guard.onDownload(page, false), D::Allow);
        QCOMPARE(guard.onDownload(page, false), D::Ask);
        guard.answered(page, true);
        QCOMPARE(guard.onDownload(page, false), D::Allow);
    }
};

QTEST_GUILESS_MAIN(DownloadRulesTest)
#include "tst_DownloadRules.moc"
