/*
 * Runs the textfile functions on real files in temporary folders and compares the outcome with the
 * bytes on disk. Contents are planted or read back through plain QFile, so encoding and line ends
 * are checked without leaning on the functions under test. The test with many writers is
 * different: it reads its journal back with readLines, so a failure there can come from either the
 * appending or the reading side.
 */
#include "app/TextFile.h"
#include "support/Warnings.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>
#include <vector>

using namespace velmora;

class TextFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void appendWritesUtf8WithCrLf() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QVERIFY(textfile::appendLine(path, QStringLiteral("первая")));
        QVERIFY(textfile::appendLine(path, QString()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Six Cyrillic letters take two bytes each, so twelve bytes stand before the first CR LF.
        // The null string adds only a line end: an empty line is still a line.
        QCOMPARE(file.readAll(),
                 QByteArray("\xd0\xbf\xd0\xb5\xd1\x80\xd0\xb2\xd0\xb0\xd1\x8f\r\n\r\n"));
    }

    void appendStartsOnALineOfItsOwn_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("new file") << QByteArray() << QByteArray("x\r\n");
        QTest::newRow("after CR LF") << QByteArray("a\r\n") << QByteArray("a\r\nx\r\n");
        QTest::newRow("after LF") << QByteArray("a\n") << QByteArray("a\nx\r\n");
        QTest::newRow("last line cut") << QByteArray("a\r\nbc") << QByteArray("a\r\nbc\r\nx\r\n");
        // Half of the line end is already there, so only LF is added before x. A whole CR LF here
        // would leave a stray CR in the journal.
        QTest::newRow("line end cut in two") << QByteArray("a\r") << QByteArray("a\r\nx\r\n");
    }
    void appendStartsOnALineOfItsOwn() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("RaVod.vtl"));
        // An empty "before" stands for a file that does not exist yet, so none is created.
        // Otherwise the QFile goes out of scope here, which writes out its buffer before
        // appendLine opens the path.
        if (!before.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        QVERIFY(textfile::appendLine(path, QStringLiteral("x")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), after);
    }

    void appendsFromManyWritersAtOnceGiveWholeLinesOnly() {
        // Two programs on one journal (or a copy tool): each writer opens the file itself.
        // Lines longer than a page, so that a write is seen half-done by another writer.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("RaVod.vtl"));
        constexpr int Writers = 4;
        constexpr int LinesEach = 400;
        std::vector<std::thread> writers;
        std::atomic<int> failures = 0;
        for (int w = 0; w < Writers; ++w)
            writers.emplace_back([&, w] {
                // Writer 0 repeats 'a', writer 3 repeats 'd'. w is captured by value because the
                // loop variable goes on changing while the threads run.
                const QString line = QString(9000, QChar(u'a' + w));
                for (int i = 0; i < LinesEach; ++i)
                    if (!textfile::appendLine(path, line))
                        ++failures;
            });
        for (std::thread& writer : writers)
            writer.join();
        // Failures are counted and checked here, after the joins, because a QVERIFY inside the
        // lambda would return from the lambda only.
        QCOMPARE(failures.load(), 0);
        const std::optional<QStringList> lines = textfile::readLines(path);
        QVERIFY(lines.has_value());
        // 4 writers of 400 lines make 1600. Lines run together or broken apart change this count
        // or the length of 9000 checked next.
        QCOMPARE(lines->size(), Writers * LinesEach);
        for (const QString& line : *lines)
            QCOMPARE(line.size(), 9000);
    }

    void appendFailsInMissingFolder() {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!textfile::appendLine(dir.filePath(QStringLiteral("no/such/file")),
                                      QStringLiteral("x"), &error));
        QVERIFY2(error.contains(dir.filePath(QStringLiteral("no/such/file"))), qPrintable(error));
    }

    void readsUtf8AndWindows1251LineByLine() {
        // A file of the Windows program (1251) to which Velmora appended a UTF-8 line, a last
        // line without its end, and an empty line.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mixed.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QStringEncoder cp1251("windows-1251");
        // In 1251 this word starts with the bytes CF F0, a pair that valid UTF-8 cannot contain,
        // so the line itself shows that it is not UTF-8.
        file.write(QByteArray(cp1251.encode(QStringLiteral("Привет"))) + "\r\n");
        file.write(QStringLiteral("ещё").toUtf8() + "\r\n\r\n");
        file.write("last");
        file.close();
        const auto lines = textfile::readLines(path);
        QVERIFY(lines.has_value());
        QCOMPARE(*lines, QStringList({QStringLiteral("Привет"), QStringLiteral("ещё"), QString(),
                                      QStringLiteral("last")}));
    }

    void readOfMissingFileIsNothing() {
        QVERIFY(!textfile::readLines(QStringLiteral("/nonexistent/file")).has_value());
    }

    void findsFileWhateverItsCase() {
        QTemporaryDir dir;
        // With no match in the folder, the answer is the path under the name asked for; once a
        // file exists, its own spelling is returned.
        QCOMPARE(textfile::findIgnoringCase(dir.path(), QStringLiteral("RaVod.vtl")),
                 dir.filePath(QStringLiteral("RaVod.vtl")));
        QFile other(dir.filePath(QStringLiteral("ravod.VTL")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QCOMPARE(textfile::findIgnoringCase(dir.path(), QStringLiteral("RaVod.vtl")),
                 dir.filePath(QStringLiteral("ravod.VTL")));
    }

    void atomicWriteReplacesWholeFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        QVERIFY(textfile::writeAtomically(path, "old old old"));
        // Shorter than the first text on purpose: three bytes written over the old eleven in place
        // would leave "new old old".
        QVERIFY(textfile::writeAtomically(path, "new"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        QVERIFY(!textfile::writeAtomically(dir.filePath(QStringLiteral("no/dir/f")), "x"));
    }
};

QTEST_GUILESS_MAIN(TextFileTest)
#include "tst_TextFile.moc"
