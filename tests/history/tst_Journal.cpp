/*
 * Tests a line-based journal of addresses at two levels: the functions that append to, read and
 * clear the file, and the frmLib window that lists it in the combo box cboHref. Lines go from the
 * file through JournalLines and a decoder to the box, and the text in the box goes on to the main
 * window. That window is a fake which records the addresses it is sent. The window's list is a
 * snapshot taken at load, so most slots write the file first, then show the window, and call
 * libfileopen() or reopen to see later lines.
 */
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "history/JournalFile.h"
#include "history/JournalModel.h"
#include "history/UniformRowsView.h"
#include "history/frmLib.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QStringEncoder>
#include <QtTest>

using namespace velmora;
using velmora::test::FakeBrowserWindow;
using velmora::test::FakeWebView;
using velmora::test::TestEnvironment;

// Qt Test calls init() before and cleanup() after each slot, and for a slot with data before and
// after each row. So each row gets a fresh env, and a slot may write the journal without clearing
// what another left.
class JournalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

    // Goes through the box, so the result is the text as decoded for display, with an empty line
    // as an empty string. The edit field is not part of it, which is why slots check currentText()
    // separately.
    static QStringList listed(frmLib* window) {
        auto* box = window->findChild<QComboBox*>(QStringLiteral("cboHref"));
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines << box->itemText(i);
        return lines;
    }
    // click() runs the button's handlers before it returns, so a slot can check the effect on the
    // next line. The lookup is not checked for null: the name must be that of an existing
    // QPushButton.
    static void press(QWidget* window, const char* name) {
        window->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    // strings({""}) is a list with one empty line, while QStringList() has no lines; the data rows
    // depend on that difference.
    static QStringList strings(std::initializer_list<const char*> texts) {
        QStringList list;
        for (const char* text : texts)
            list << QString::fromUtf8(text);
        return list;
    }
    // One decoder takes the raw lines in file order, so a line in one encoding must not spoil the
    // reading of the next line in another.
    static QStringList decoded(const JournalLines& lines) {
        LineDecoder decoder;
        QStringList texts;
        for (qsizetype i = 0; i < lines.size(); ++i)
            texts << decoder.decode(lines.line(i));
        return texts;
    }
    // The static_cast holds only because init() registers FakeBrowserWindow as the main window;
    // with another view behind it the cast would be undefined behavior.
    FakeWebView* mainView() { return static_cast<FakeWebView*>(mainWindow()->webView()); }

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<TestEnvironment>();
        FakeBrowserWindow::registerAsMainWindow();
    }
    // Qt Test calls this also when a slot returned early on a failed check, so the environment
    // does not leak into the next one.
    void cleanup() { env.reset(); }

    // The first address is written twice and must be listed twice: the journal keeps duplicates
    // and their order. The edit field starts with a caption that is none of the lines.
    void listsTheJournalInOrderUnderItsInitialText() {
        for (const char* line : {"http://a.test/", "http://b.test/", "http://a.test/"})
            QVERIFY(appendJournalLine(QString::fromLatin1(line)));
        auto* journal = registry().show<frmLib>();
        QCOMPARE(journal->windowTitle(), QStringLiteral("Журнал"));
        QCOMPARE(listed(journal),
                 QStringList({QStringLiteral("http://a.test/"), QStringLiteral("http://b.test/"),
                              QStringLiteral("http://a.test/")}));
        QCOMPARE(journal->findChild<QComboBox*>(QStringLiteral("cboHref"))->currentText(),
                 QStringLiteral("Ссылки"));
    }

    void goTakesWhatWasTypedNotALongerJournalLine() {
        QVERIFY(appendJournalLine(QStringLiteral("http://ya.ru/search?text=old")));
        auto* journal = registry().show<frmLib>();
        auto* box = journal->findChild<QComboBox*>(QStringLiteral("cboHref"));
        // Removes the initial caption, so that the typed keys make up the whole text and are not
        // added to it.
        box->setEditText(QString());
        // Typed as a user does, into the focused box of the active window.
        QApplication::setActiveWindow(journal);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("http://ya.ru"));
        // Checked before the button is pressed, so a failure shows whether the typing or the
        // button changed the text.
        QCOMPARE(box->currentText(), QStringLiteral("http://ya.ru"));
        press(journal, "UserControl11");
        QCOMPARE(mainView()->navigated, QStringList{QStringLiteral("http://ya.ru")});
    }

    // The rows fix what a line is: it ends at LF, a CR directly before that LF is dropped, and
    // text after the last LF is a line only if there is some. So "a\r\nlast" has two lines, and
    // "a\r\nbb\r\n" has two as well, not three.
    void linesOfTheFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // These four bytes are F1 E0 E9 F2. F1 would start a longer UTF-8 sequence, but E0 cannot
        // continue one, so the line holding them is not valid UTF-8 and can be told apart from the
        // one before it.
        const QByteArray cyrillic1251 =
            QStringEncoder("windows-1251").encode(QStringLiteral("сайт"));
        QTest::newRow("CR LF") << QByteArray("a\r\nbb\r\n") << strings({"a", "bb"});
        QTest::newRow("LF only") << QByteArray("a\nbb\n") << strings({"a", "bb"});
        QTest::newRow("last line without an end")
            << QByteArray("a\r\nlast") << strings({"a", "last"});
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("only CR LF") << QByteArray("\r\n") << strings({""});
        // Four LFs give four lines: two empty ones, "x" closed by CR LF, and an empty one closed
        // by a bare LF.
        QTest::newRow("empty lines between")
            << QByteArray("\r\n\r\nx\r\n\n") << strings({"", "", "x", ""});
        QTest::newRow("CR inside a line stays")
            << QByteArray("a\rb\r\n") << QStringList{QStringLiteral("a\rb")};
        // The encoding has to be chosen line by line: UTF-8, then Windows-1251, then plain ASCII,
        // all in one file.
        QTest::newRow("UTF-8 and Windows-1251 lines")
            << (QStringLiteral("http://новый.рф/").toUtf8() + "\r\nhttp://" + cyrillic1251 +
                ".ru/\r\nhttp://plain/\r\n")
            << QStringList{QStringLiteral("http://новый.рф/"), QStringLiteral("http://сайт.ru/"),
                           QStringLiteral("http://plain/")};
        // Longer than one 16-byte block of the scan, line ends at both sides of its edges.
        QByteArray longLines;
        QStringList expected;
        for (int i = 0; i < 400; ++i) {
            const QByteArray line(i % 41, char('a' + i % 26));
            longLines += line + (i % 3 == 0 ? "\n" : "\r\n");
            expected << QString::fromLatin1(line);
        }
        QTest::newRow("lines across the scan's blocks") << longLines << expected;
    }
    // Checks the same bytes twice, through the reading functions alone and then through the
    // window, so a failure shows which of the two levels is wrong.
    void linesOfTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        env->writeFile(QStringLiteral("RaVod.vtl"), bytes);
        // The optional is dereferenced unchecked: an existing but empty file must still give a
        // value, one with no lines.
        QCOMPARE(decoded(*readJournal()), lines);
        auto* journal = registry().show<frmLib>();
        QCOMPARE(listed(journal), lines);
    }

    // Showing the window loads the file once, and libfileopen() loads it again without emptying
    // the list, so a, b becomes a, b, a, b.
    void eachLoadAppendsTheFileAgain() {
        appendJournalLine(QStringLiteral("http://a.test/"));
        appendJournalLine(QStringLiteral("http://b.test/"));
        auto* journal = registry().show<frmLib>();
        journal->libfileopen();
        const QStringList once{QStringLiteral("http://a.test/"), QStringLiteral("http://b.test/")};
        QCOMPARE(listed(journal), once + once);
        QCOMPARE(journal->findChild<QComboBox*>(QStringLiteral("cboHref"))->currentText(),
                 QStringLiteral("Ссылки"));
        press(journal, "UserControl12");
        QCOMPARE(listed(journal), QStringList());
        // The cleared file still holds one line end, so this load adds a single empty row to the
        // emptied list.
        journal->libfileopen();
        QCOMPARE(listed(journal), QStringList{QString()});
    }

    // Lines are appended in number order, so row n shows site n. The slot uses this to work out
    // the expected text from the row alone.
    void dropDownListShowsRowsOfOneHeightAndPicksOne() {
        for (int i = 0; i < 100; ++i)
            appendJournalLine(QStringLiteral("http://site%1.test/").arg(i));
        auto* journal = registry().show<frmLib>();
        auto* box = journal->findChild<QComboBox*>(QStringLiteral("cboHref"));
        box->showPopup();
        auto* view = qobject_cast<UniformRowsView*>(box->view());
        QVERIFY(view != nullptr);
        QTRY_VERIFY(view->isVisible());
        // One pixel below the top edge of the fourth row, which has index 3. The sum works only if
        // the three rows above have exactly rowHeight() each.
        QCOMPARE(view->indexAt(QPoint(5, view->rowHeight() * 3 + 1)).row(), 3);
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), 99);
        QVERIFY(view->visualRect(view->currentIndex()).bottom() <= view->viewport()->height());
        QTest::keyClick(view, Qt::Key_PageUp);
        // A page is the number of whole rows that fit. With a viewport of 200 pixels and rows of
        // 20 it is 10, which leads from row 99 to row 89; integer division drops a row shown in
        // part.
        QCOMPARE(view->currentIndex().row(), 99 - view->viewport()->height() / view->rowHeight());
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        // The view keeps its current index after the list has closed, so it still names the row
        // that Return picked.
        QCOMPARE(box->currentText(),
                 QStringLiteral("http://site%1.test/").arg(view->currentIndex().row()));
    }

    void dropDownListIsAsWideAsItsWidestRowUpToTheScreen() {
        const QString longer = QStringLiteral("http://www.example.test/") + QString(60, u'a');
        const QString longest = QStringLiteral("http://www.example.test/") + QString(2000, u'b');
        appendJournalLine(QStringLiteral("http://a.test/"));
        appendJournalLine(longer);
        auto* journal = registry().show<frmLib>();
        auto* box = journal->findChild<QComboBox*>(QStringLiteral("cboHref"));
        QAbstractItemView* view = box->view();
        box->showPopup();
        QTRY_VERIFY(view->isVisible());
        // Measures the viewport, not the whole view, so frame and scroll bar do not count as room
        // for the text.
        QVERIFY2(view->viewport()->width() > QFontMetrics(view->font()).horizontalAdvance(longer),
                 qPrintable(QString::number(view->viewport()->width())));
        box->hidePopup();
        QTRY_VERIFY(!view->isVisible());

        appendJournalLine(longest);
        // The open list does not see the appended line, so the file is loaded again. The box then
        // holds five rows, two from the first load and three from the second, and its width must
        // be worked out anew.
        journal->libfileopen();
        box->showPopup();
        QTRY_VERIFY(view->isVisible());
        const QRect screen = view->window()->screen()->availableGeometry();
        // A row of over two thousand characters is wider than the screen, so the popup must stop
        // at exactly the available width.
        QCOMPARE(view->window()->width(), screen.width());
        QVERIFY(screen.contains(view->window()->geometry()));
        box->hidePopup();
    }

    // Rows 0 to 3 are a.test, the Cyrillic address in UTF-8, the same in Windows-1251, and A.test.
    // The second load repeats them as rows 4 to 7, so the Cyrillic text is found in rows 1, 2, 5
    // and 6.
    void boxFindsItsTextAmongTheLinesOfEitherEncoding() {
        QByteArray bytes =
            "http://a.test/\r\n" + QStringLiteral("http://сайт.рф/").toUtf8() + "\r\n" +
            QStringEncoder("windows-1251").encode(QStringLiteral("http://сайт.рф/")) +
            "\r\nhttp://A.test/\r\n";
        env->writeFile(QStringLiteral("RaVod.vtl"), bytes);
        auto* journal = registry().show<frmLib>();
        journal->libfileopen();
        auto* box = journal->findChild<QComboBox*>(QStringLiteral("cboHref"));
        const Qt::MatchFlags wholeLine = Qt::MatchFixedString | Qt::MatchCaseSensitive;
        QCOMPARE(box->findText(QStringLiteral("http://A.test/"), wholeLine), 3);
        const QModelIndexList both =
            box->model()->match(box->model()->index(0, 0), Qt::DisplayRole,
                                QStringLiteral("http://сайт.рф/"), -1, wholeLine);
        QCOMPARE(both.size(), 4); // two encodings, and the file read twice
        QCOMPARE(both[0].row(), 1);
        QCOMPARE(both[3].row(), 6);
        // The text lacks only the final slash of row 0: a match must cover the whole line, not its
        // beginning.
        QCOMPARE(box->findText(QStringLiteral("http://a.test"), wholeLine), -1);
        // Without the case flag rows 0 and 3 both match, and the first one is returned.
        QCOMPARE(box->findText(QStringLiteral("HTTP://A.TEST/"), Qt::MatchFixedString), 0);
    }

    // The benchmark is the real check; this one runs when VELMORA_LARGE_TESTS is set.
    void dropDownOfAMillionLinesOpensAtOnce() {
        // True for a variable that is unset and for one set to nothing; other values, even "0",
        // make the slot run.
        if (qEnvironmentVariableIsEmpty("VELMORA_LARGE_TESTS"))
            QSKIP("a journal of a million lines: set VELMORA_LARGE_TESTS=1 to run it");
        QByteArray bytes;
        for (int i = 0; i < 1'000'000; ++i)
            bytes += "http://www.site" + QByteArray::number(i % 5000) +
                     ".ru/page?id=" + QByteArray::number(i) + "\r\n";
        env->writeFile(QStringLiteral("RaVod.vtl"), bytes);
        auto* journal = registry().show<frmLib>();
        auto* box = journal->findChild<QComboBox*>(QStringLiteral("cboHref"));
        QCOMPARE(box->count(), 1'000'000);
        // Started after the window has loaded the file, so only opening, scrolling and painting
        // are timed.
        QElapsedTimer timer;
        timer.start();
        box->showPopup();
        box->view()->scrollToBottom();
        // repaint() paints before it returns, whereas update() would only schedule it and leave
        // the painting out of the measured time.
        box->view()->viewport()->repaint();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    // Another program appends to the journal or cuts it while its lines are counted and read:
    // the lines counted stay readable, new ones are counted on from the old end (a last line
    // without an end goes on), and lines the file no longer holds read as empty, never a fault.
    void linesOfAFileGrownAndCutByAnotherWriter() {
        QByteArray bytes;
        for (int i = 0; i < 1000; ++i)
            bytes += "http://site" + QByteArray::number(i) + ".test/\r\n";
        bytes += "http://cu";
        env->writeFile(QStringLiteral("RaVod.vtl"), bytes);
        std::optional<JournalLines> lines = readJournal();
        QVERIFY(lines.has_value());
        QCOMPARE(lines->size(), 1001);
        QCOMPARE(lines->line(1000), QByteArray("http://cu"));

        // A second handle on the same file plays the other program while lines stays open.
        QFile file(journalPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("t.test/\r\nhttp://new.test/\r\n");
        file.flush();
        QCOMPARE(lines->size(), 1001); // counted as read
        QVERIFY(lines->extend());
        QCOMPARE(lines->size(), 1002);
        QCOMPARE(lines->line(999), QByteArray("http://site999.test/"));
        QCOMPARE(lines->line(1000), QByteArray("http://cut.test/"));
        QCOMPARE(lines->line(1001), QByteArray("http://new.test/"));

        // Cut in place to its first 100 lines and a half.
        const qint64 kept = bytes.indexOf("http://site100.") + 8;
        QVERIFY(file.resize(kept));
        QCOMPARE(lines->line(99), QByteArray("http://site99.test/"));
        QCOMPARE(lines->line(100), QByteArray("http://s"));
        QCOMPARE(lines->line(500), QByteArray());
        QCOMPARE(lines->line(1001), QByteArray());
        qsizetype visited = 0;
        QByteArray piece;
        QCOMPARE(lines->pieces(), 1);
        // The read reports failure because the file is shorter than counted, yet piece still holds
        // what was there: 100 whole lines and the half one, hence 101 visits. The callback returns
        // true each time to keep the walk going.
        QVERIFY(!lines->readPiece(0, piece));
        forEachLineOf(QByteArrayView(piece), [&](QByteArrayView) { return ++visited > 0; });
        QCOMPARE(visited, 101);
        QVERIFY(!lines->extend());
        // A cut in place leaves it the same file, so isFileAt() tells shrinking from replacement.
        QVERIFY(lines->isFileAt(journalPath()));
        clearJournal(); // replaces the file
        QVERIFY(!lines->isFileAt(journalPath()));
    }

    void windowListsAJournalGrownAndCutWhileItIsOpen() {
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += "http://site" + QByteArray::number(i) + ".test/\r\n";
        env->writeFile(QStringLiteral("RaVod.vtl"), bytes);
        auto* journal = registry().show<frmLib>();
        auto* box = journal->findChild<QComboBox*>(QStringLiteral("cboHref"));
        QCOMPARE(box->count(), 3000);
        QFile file(journalPath());
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        file.write("http://later.test/\r\n");
        file.flush();
        // The list stays as it was loaded.
        QCOMPARE(box->count(), 3000);
        QCOMPARE(box->itemText(2999), QStringLiteral("http://site2999.test/"));

        QVERIFY(file.resize(bytes.indexOf("http://site2000.")));
        box->showPopup();
        auto* view = qobject_cast<UniformRowsView*>(box->view());
        QTRY_VERIFY(view->isVisible());
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), 2999);
        QCOMPARE(box->itemText(2999), QString());
        QCOMPARE(box->itemText(1999), QStringLiteral("http://site1999.test/"));
        box->hidePopup();
        QTRY_VERIFY(!view->isVisible());
        // Written over with fewer, longer lines: rows read whatever lies there, within the rows.
        QVERIFY(file.resize(0));
        // The file is open for appending, so after the cut to zero the bytes land at offset 0,
        // wherever the handle stood before.
        file.write(QByteArray(100'000, 'x') + "\r\nhttp://over.test/\r\n");
        file.flush();
        // The 3000 lines loaded took 67,890 bytes in all. This address begins at offset 100,002,
        // beyond them, so no row may show it.
        QCOMPARE(box->findText(QStringLiteral("http://over.test/"),
                               Qt::MatchFixedString | Qt::MatchCaseSensitive),
                 -1);
        QCOMPARE(box->itemText(2500), QString());
        press(journal, "UserControl12");
        QCOMPARE(box->count(), 0);
    }

    // No file is written here. A missing journal gives no rows at all, unlike a cleared one, which
    // gives one empty row when loaded.
    void missingJournalLeavesTheListEmpty() {
        QCOMPARE(listed(registry().show<frmLib>()), QStringList());
    }

    void clearLeavesExactlyOneEmptyLineThenNewerOnes() {
        appendJournalLine(QStringLiteral("http://old.test/"));
        auto* journal = registry().show<frmLib>();
        press(journal, "UserControl12");
        // Clearing empties the list at once although the file keeps one empty line; that line
        // becomes a row only at the next load.
        QCOMPARE(listed(journal), QStringList());
        QCOMPARE(journal->findChild<QComboBox*>(QStringLiteral("cboHref"))->currentText(),
                 QString());
        QCOMPARE(env->readFile(QStringLiteral("RaVod.vtl")), QByteArray("\r\n"));
        appendJournalLine(QStringLiteral("http://new.test/"));
        QCOMPARE(env->readFile(QStringLiteral("RaVod.vtl")),
                 QByteArray("\r\nhttp://new.test/\r\n"));
        journal->close();
        QCOMPARE(listed(registry().show<frmLib>()),
                 QStringList({QString(), QStringLiteral("http://new.test/")}));
    }

    void loadsOnceUntilClosed() {
        appendJournalLine(QStringLiteral("http://first.test/"));
        auto* journal = registry().show<frmLib>();
        press(journal, "UserControl13"); // "Вернуться": hidden, not unloaded
        QVERIFY(!journal->isVisible());
        QVERIFY(mainWindow()->isVisible());
        appendJournalLine(QStringLiteral("http://second.test/"));
        // The same pointer means the hidden window was shown again, and so its list lacks the line
        // appended meanwhile.
        QCOMPARE(registry().show<frmLib>(), journal);
        QCOMPARE(listed(journal), QStringList{QStringLiteral("http://first.test/")});
        journal->close();
        // Deletes the closed window now, as the deferred delete would otherwise wait for the event
        // loop. The next show() then has to build and load a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(listed(registry().show<frmLib>()),
                 QStringList({QStringLiteral("http://first.test/"),
                              QStringLiteral("http://second.test/")}));
    }

    // Choosing a row is enough to set the address, with no typing. The button sends it once, then
    // the main window is shown and the journal hidden.
    void goSendsTheMainWindowToTheChosenLine() {
        appendJournalLine(QStringLiteral("http://a.test/"));
        appendJournalLine(QStringLiteral("http://b.test/"));
        auto* journal = registry().show<frmLib>();
        journal->findChild<QComboBox*>(QStringLiteral("cboHref"))->setCurrentIndex(1);
        press(journal, "UserControl11");
        QCOMPARE(mainView()->navigated, QStringList{QStringLiteral("http://b.test/")});
        QVERIFY(mainWindow()->isVisible());
        QVERIFY(!journal->isVisible());
    }

    // On a file system that tells letter case apart, the two spellings are two files. Appending,
    // reading and clearing must all find the existing one, or the journal would be split in two.
    void journalOfTheWindowsProgramUnderAnotherSpelling() {
        QStringEncoder cp1251("windows-1251");
        env->writeFile(QStringLiteral("ravod.vtl"),
                       QByteArray(cp1251.encode(QStringLiteral("http://сайт.рф/"))) + "\r\n");
        appendJournalLine(QStringLiteral("http://новый.рф/"));
        QVERIFY(!QFile::exists(env->file(QStringLiteral("RaVod.vtl"))));
        QCOMPARE(decoded(*readJournal()), QStringList({QStringLiteral("http://сайт.рф/"),
                                                       QStringLiteral("http://новый.рф/")}));
        clearJournal();
        QCOMPARE(env->readFile(QStringLiteral("ravod.vtl")), QByteArray("\r\n"));
    }
};

// The Q_OBJECT class is declared in this .cpp file, so its generated moc code must be included
// after it for the program to link.
QTEST_MAIN(JournalTest)
#include "tst_Journal.moc"
