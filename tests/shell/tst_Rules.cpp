/*
 * Checks the progress bar, web view placement, address list, error log and search phrase rules on
 * plain values, without creating a widget. Where a function has a partner ending in _data, QtTest
 * runs the partner first to fill a table, then runs the function once per row; QFETCH picks the
 * columns by name and type, so both halves must change together. The tests share no data: a bar, a
 * placement or a list is built inside the function that checks it, and the list test works in its
 * own temporary folder.
 */
#include "shell/AddressInput.h"
#include "shell/AddressListFile.h"
#include "shell/ErrorLog.h"
#include "shell/ProgressBarState.h"
#include "shell/WebViewPlace.h"
#include "support/Warnings.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

// The rules of the browser window that need no window.
class RulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs again before each data row, not just once per function.
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void progressRule_data() {
        QTest::addColumn<float>("before");
        QTest::addColumn<bool>("downloadBegin");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("progressMax");
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("visible");
        QTest::newRow("half") << 0.0F << false << 50 << 100 << 50.0F << true;
        QTest::newRow("full hides") << 0.0F << false << 100 << 100 << 100.0F << false;
        QTest::newRow("done (-1) hides") << 40.0F << false << -1 << 100 << 100.0F << false;
        // With 0 of 0 there is no fraction to compute; the bar, at 0 before, must stand at 10
        // after the begin and this change together.
        QTest::newRow("0/0 after begin") << 0.0F << true << 0 << 0 << 10.0F << true;
        QTest::newRow("150 refused") << 30.0F << false << 150 << 100 << 30.0F << true;
        // A refused change keeps the old value, but visibility still follows that value: the two
        // rows with 150 differ only in their start, and 30 leaves the bar shown while 100 leaves
        // it hidden.
        QTest::newRow("150 refused, was full") << 100.0F << false << 150 << 100 << 100.0F << false;
        QTest::newRow("single precision") << 0.0F << false << 1 << 3 << 33.333332F << true;
        // 30,000,000 times 100 is 3,000,000,000, above the signed 32-bit limit of 2,147,483,647,
        // so the change is refused and 20 stays, although the true share would be 75.
        QTest::newRow("product overflows 32 bits")
            << 20.0F << false << 30000000 << 40000000 << 20.0F << true;
    }

    void progressRule() {
        QFETCH(float, before);
        QFETCH(bool, downloadBegin);
        QFETCH(int, progress);
        QFETCH(int, progressMax);
        QFETCH(float, value);
        QFETCH(bool, visible);
        ProgressBarState bar;
        bar.value = before;
        if (downloadBegin)
            bar.onDownloadBegin();
        bar.onProgressChange(progress, progressMax);
        // QCOMPARE compares floats with a relative tolerance, so 1 of 3 need not match 33.333332
        // to the last bit.
        QCOMPARE(bar.value, value);
        QCOMPARE(bar.visible, visible);
    }

    // Completion sets the value to 100 but leaves the bar in view, unlike onProgressChange(100,
    // 100), which hides it.
    void downloadCompleteFillsButKeepsVisibility() {
        ProgressBarState bar;
        bar.onProgressChange(50, 100);
        bar.onDownloadComplete();
        QCOMPARE(bar.value, 100.0F);
        QVERIFY(bar.visible);
    }

    void resizeRule_data() {
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<int>("innerHeight");
        QTest::addColumn<QRect>("place");
        // The width is the inner width less 355 and the height the inner height less 1590: 11070 -
        // 355 = 10715 and 7695 - 1590 = 6105. Left and top stay fixed.
        QTest::newRow("design size") << 11070 << 7695 << QRect(360, 1560, 10715, 6105);
        QTest::newRow("larger") << 15000 << 9000 << QRect(360, 1560, 14645, 7410);
        // Too low: the height is refused and the width step never runs.
        QTest::newRow("too low") << 15000 << 1000 << QRect(360, 1560, 10695, 6015);
        // The height step comes first and succeeds, 9000 - 1590 = 7410; then 300 - 355 is
        // negative, so the width keeps its default of 10695.
        QTest::newRow("too narrow") << 300 << 9000 << QRect(360, 1560, 10695, 7410);
    }

    void resizeRule() {
        QFETCH(int, innerWidth);
        QFETCH(int, innerHeight);
        QFETCH(QRect, place);
        // The empty braces start from the default placement, 10695 wide and 6015 high, which is
        // what a refused step leaves behind.
        const WebViewPlace result = applyResizeRule({}, innerWidth, innerHeight);
        QCOMPARE(QRect(result.left, result.top, result.width, result.height), place);
    }

    void addressListFields() {
        // Line ends separate fields just as commas do. Spaces before a field are dropped, quotes
        // protect a comma, and a doubled quote inside quotes stands for one. The comma after
        // "last" opens one more, empty field, while the final line end adds none.
        const QString text = QStringLiteral("alpha,beta\r\n  gamma\r\n\"a, b\",  \"x\"\"y\"\r\n"
                                            "last,\r\n");
        QCOMPARE(parseAddressList(text),
                 QStringList({QStringLiteral("alpha"), QStringLiteral("beta"),
                              QStringLiteral("gamma"), QStringLiteral("a, b"),
                              QStringLiteral("x\"y"), QStringLiteral("last"), QString()}));
    }

    void addressListFileReadsOnceAndAgainWhenChanged() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fdb.txt"));
        AddressListFile list(path);
        QVERIFY(!list.refresh()); // missing: nothing, no message
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QStringEncoder cp1251("windows-1251");
        // The first version of the file is in windows-1251 and the second in UTF-8, so the reader
        // has to tell the encodings apart by itself.
        file.write(QByteArray(cp1251.encode(QStringLiteral("яндекс.ру, \"mail.ru\""))) + "\r\n");
        file.close();
        QVERIFY(list.refresh());
        QCOMPARE(list.entries(),
                 QStringList({QStringLiteral("яндекс.ру"), QStringLiteral("mail.ru")}));
        QVERIFY(!list.refresh()); // unchanged file: not read again
        // WriteOnly truncates the file, so the new line replaces the old content. The length
        // changes too, from 22 bytes to 17.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("новый.рф\r\n").toUtf8());
        file.close();
        QVERIFY(list.refresh());
        QCOMPARE(list.entries(), QStringList{QStringLiteral("новый.рф")});
        QVERIFY(QFile::remove(path));
        // A file that has gone is no reason to forget: refresh() reports nothing new and the
        // entries read last stay in use.
        QVERIFY(!list.refresh());
        QCOMPARE(list.entries(), QStringList{QStringLiteral("новый.рф")});
    }

    void errorLogLine() {
        // The namespace is spelled out because this slot has the same name and would hide the free
        // function. The date is written month first, padded with zeros, and a null description
        // leaves nothing after "desc:".
        QCOMPARE(velmora::errorLogLine(QDate(2026, 12, 21),
                                       backFailureMessage(-2147467259, QStringLiteral("нет"))),
                 QStringLiteral("12-21-2026 form:main:browser:command:button:back:error:number:"
                                "-2147467259<desc:нет"));
        QCOMPARE(velmora::errorLogLine(QDate(2027, 1, 5), forwardFailureMessage(5, QString())),
                 QStringLiteral("01-05-2027 form:main:browser:command:button:forward:error:number:"
                                "5<desc:"));
    }

    void phraseOrAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("phrase");
        QTest::newRow("words") << QStringLiteral("кошки и собаки") << true;
        QTest::newRow("tab between words") << QStringLiteral("кошки\tсобаки") << true;
        // A single word is a host of the local network, or left to the web view to complete.
        QTest::newRow("one word") << QStringLiteral("router") << false;
        QTest::newRow("one Cyrillic word") << QStringLiteral("кошки") << false;
        QTest::newRow("word, spaces around") << QStringLiteral("  intranet ") << false;
        QTest::newRow("host with a dot") << QStringLiteral("example.com") << false;
        QTest::newRow("host and path") << QStringLiteral("example.com/a b") << true;
        QTest::newRow("localhost") << QStringLiteral("localhost") << false;
        QTest::newRow("localhost, port") << QStringLiteral("localhost:8080") << false;
        QTest::newRow("intranet host, port") << QStringLiteral("wiki:8080") << false;
        QTest::newRow("intranet host, path") << QStringLiteral("wiki/start") << false;
        QTest::newRow("IPv4") << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("IPv6") << QStringLiteral("[::1]:80") << false;
        QTest::newRow("bare IPv6 loopback") << QStringLiteral("::1") << false;
        QTest::newRow("bare IPv6") << QStringLiteral("2001:db8::1") << false;
        QTest::newRow("scheme") << QStringLiteral("http://x/a b") << false;
        QTest::newRow("about:") << QStringLiteral("about:blank") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void phraseOrAddress() {
        QFETCH(QString, typed);
        QFETCH(bool, phrase);
        QCOMPARE(isSearchPhrase(typed), phrase);
    }
};

// Makes a main() with a QCoreApplication only, so a test added here can't create widgets.
QTEST_GUILESS_MAIN(RulesTest)
#include "tst_Rules.moc"
