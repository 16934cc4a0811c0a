/*
 * Tests the address box suggestions at two levels. The matching and list rules are called
 * directly, while the other tests type into a real browser window and read the popup. Those fill
 * the journal, and in one case the address list and favourites too, then call openBrowser() and
 * type(), which returns once the search has reported its result. The fake web view records where
 * Enter, a click or Esc led. Each test has a new environment, so journal lines don't carry over
 * from one to the next.
 */
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "history/FavoritesFile.h"
#include "history/JournalFile.h"
#include "history/JournalLines.h"
#include "shell/AddressSuggestions.h"
#include "shell/FirstStart.h"
#include "shell/ShellWindows.h"
#include "shell/SuggestionRules.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace velmora;
using velmora::test::FakeWebView;
using velmora::test::TestEnvironment;

namespace {

// The literals are UTF-8, so Cyrillic rows have to go through fromUtf8 and not a Latin-1
// conversion.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QStringList strings(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

class SuggestionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

    // Plain pointers into the main window, owned by none of the tests and valid only as long as
    // that window is.
    struct Browser {
        BrowserWindow* window;
        QComboBox* box;
        QListWidget* popup;
        FakeWebView* view;
    };
    // The result goes out through a reference because QVERIFY returns without a value, which only
    // a void function allows.
    void openBrowser(Browser& browser) {
        BrowserWindow* main = mainWindow();
        main->show();
        main->activateWindow();
        // Key events and focus depend on an active window, so this wait has to come before
        // setFocus().
        QVERIFY(QTest::qWaitForWindowActive(main));
        auto* box = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        // The box's own inline completion is no part of these suggestions.
        box->setCompleter(nullptr);
        box->setFocus();
        box->lineEdit()->clear();
        browser = {main, box, main->findChild<QListWidget*>(QStringLiteral("AddressSuggestions")),
                   static_cast<FakeWebView*>(main->webView())};
    }
    // Types the text key by key and waits for the suggestions of the whole of it.
    static void type(const Browser& browser, const QString& text) {
        auto* suggestions = browser.box->findChild<AddressSuggestions*>();
        // The spy is set up before the first key so that it is connected when the search answers.
        // The signal also comes when nothing matches, which lets the tests for an empty result
        // wait in the same way.
        QSignalSpy shown(suggestions, &AddressSuggestions::shown);
        for (const QChar c : text) {
            // A "\b" in the text is below 0x80 and arrives as Backspace, which the tests use to
            // shorten what was typed. Cyrillic letters have no key code here, so they are sent as
            // an unknown key carrying the letter as its text.
            if (c.unicode() < 0x80)
                QTest::keyClick(browser.box, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, browser.box, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
        QVERIFY(shown.wait(5000));
    }
    static QStringList rows(QListWidget* popup) {
        QStringList texts;
        for (int i = 0; i < popup->count(); ++i)
            texts << popup->item(i)->text();
        return texts;
    }

private Q_SLOTS:
    // Once for the whole run, since the registry is not rebuilt between tests.
    void initTestCase() { registerShellWindows(registry()); }
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<TestEnvironment>();
        FirstStart(env->settings()).recordAnswer(); // the About window is tested on its own
    }
    void cleanup() { env.reset(); }

    void matching_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("expected");
        const int none = int(SuggestionMatch::None), prefix = int(SuggestionMatch::Prefix),
                  substring = int(SuggestionMatch::Substring);
        QTest::newRow("scheme and www. ignored")
            << text("yan") << text("http://www.yandex.ru/") << prefix;
        QTest::newRow("typed scheme ignored too")
            << text("https://yan") << text("http://yandex.ru") << prefix;
        QTest::newRow("typed www. too") << text("www.yan") << text("yandex.ru") << prefix;
        QTest::newRow("partial scheme")
            << text("http://ww") << text("http://www.yandex.ru") << prefix;
        QTest::newRow("case") << text("YaN") << text("HTTP://Yandex.RU") << prefix;
        QTest::newRow("inside") << text("dex") << text("http://www.yandex.ru/") << substring;
        // Without a scheme, "www" is compared with "yandex.ru/" only and finds nothing; otherwise
        // it would bring up nearly every address in a journal.
        QTest::newRow("the www. is not matched")
            << text("www") << text("http://www.yandex.ru/") << none;
        QTest::newRow("ftp scheme") << text("files") << text("ftp://files.test/") << prefix;
        QTest::newRow("Cyrillic") << text("сай") << text("http://сайт.рф/") << prefix;
        QTest::newRow("Cyrillic case") << text("САЙТ") << text("http://www.сайт.рф/") << prefix;
        // This letter breaks the usual case rule: the other Russian capitals lie 0x20 below their
        // small letters in both encodings, but Ё and ё are 0xA8 and 0xB8 in windows-1251, U+0401
        // and U+0451 in Unicode.
        QTest::newRow("Cyrillic capitals in the address")
            << text("ёлка") << text("http://ЁЛКА.рф/") << prefix;
        QTest::newRow("Cyrillic after capital scheme and www.")
            << text("сай") << text("HTTP://WWW.САЙТ.рф/") << prefix;
        QTest::newRow("Cyrillic without a scheme") << text("сай") << text("Сайт.рф") << prefix;
        QTest::newRow("Cyrillic typed with a scheme")
            << text("http://сай") << text("http://www.сайт.рф/") << prefix;
        QTest::newRow("Cyrillic, first letter elsewhere")
            << text("сайт") << text("http://тсайт.рф/") << substring;
        // Case is ignored in both the Cyrillic and the ASCII part, and "id=9" is found at the
        // start of "ID=95".
        QTest::newRow("Cyrillic and ASCII inside")
            << text("статья?id=9") << text("http://www.site.ru/news/Статья?ID=95") << substring;
        // The Cyrillic word alone fits, but "id=9" is not in "id=8", so a match on only part of
        // the typed text must not count.
        QTest::newRow("Cyrillic and other ASCII")
            << text("статья?id=9") << text("http://site.ru/статья?id=8") << none;
        QTest::newRow("Cyrillic inside") << text("йт") << text("http://сайт.рф/") << substring;
        QTest::newRow("no match") << text("mail") << text("http://www.yandex.ru/") << none;
        // Blanks alone count as nothing typed, so they match no address.
        QTest::newRow("blank") << text("  ") << text("http://www.yandex.ru/") << none;
    }
    void matching() {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(int, expected);
        const SuggestionQuery query(typed);
        QCOMPARE(int(query.match(QStringView(address))), expected);
        // A journal line in either encoding matches as its text does.
        LineDecoder decoder;
        // One decoder serves both encodings in turn, so nothing it keeps from one line may affect
        // the next.
        QCOMPARE(int(query.match(QByteArrayView(address.toUtf8()), decoder)), expected);
        QStringEncoder cp1251("windows-1251");
        const QByteArray bytes = cp1251.encode(address);
        QCOMPARE(int(query.match(QByteArrayView(bytes), decoder)), expected);
        // When only prefix matches are wanted, every prefix match is still found.
        const int prefixOnly =
            expected == int(SuggestionMatch::Prefix) ? expected : int(SuggestionMatch::None);
        for (const QByteArray& line : {address.toUtf8(), bytes}) {
            // With the last argument true, the search may skip the work for substring matches.
            // Whether it still reports one is left open, so Substring is counted as None here; a
            // missed Prefix is the failure.
            const SuggestionMatch found = query.match(QByteArrayView(line), decoder, true);
            QCOMPARE(int(found == SuggestionMatch::Substring ? SuggestionMatch::None : found),
                     prefixOnly);
        }
    }

    void prefixMatchesFirstEachOnceAtMostTwelve() {
        SuggestionList list;
        // Offered first, yet listed after the prefix matches.
        list.offer(QStringLiteral("http://a.test/news"), SuggestionMatch::Substring);
        // i % 11 gives 11 different hosts and then repeats the first nine, which must not be
        // listed twice.
        for (int i = 0; i < 20; ++i)
            list.offer(QStringLiteral("http://news%1.test/").arg(i % 11), SuggestionMatch::Prefix);
        list.offer(QStringLiteral("https://www.news3.test"), SuggestionMatch::Prefix);
        // The 11 prefix matches and a.test already make twelve, so this one finds no room.
        list.offer(QStringLiteral("http://b.test/news"), SuggestionMatch::Substring);
        QStringList expected;
        for (int i = 0; i < 11; ++i)
            expected << QStringLiteral("http://news%1.test/").arg(i);
        expected << QStringLiteral("http://a.test/news");
        QCOMPARE(list.addresses(), expected);
        // Twelve rows are listed, but the list isn't full while one of them is a substring match,
        // because a later prefix match can still take its place. A search that stopped at twelve
        // rows would miss such a match.
        QVERIFY(!list.isFull());
        // The twelfth prefix match pushes out a.test, and only now is there nothing left to gain
        // from searching on.
        list.offer(QStringLiteral("http://news-more.test/"), SuggestionMatch::Prefix);
        QVERIFY(list.isFull());
        QCOMPARE(list.addresses().size(), 12);
        QCOMPARE(list.addresses().last(), QStringLiteral("http://news-more.test/"));
    }

    void cyrillicPrefixMatchesBehindManySubstringMatches() {
        // Older lines that start with the typed word, in both encodings and in capitals, behind
        // more than twelve newer lines that only hold it.
        QByteArray journal = "http://www.статья.рф/1\r\n";
        // This line alone is in windows-1251, so the encoding has to be worked out line by line,
        // not once for the whole journal.
        journal += QStringEncoder("windows-1251").encode(QString::fromUtf8("http://СТАТЬЯ.рф/2"));
        journal += "\r\nhttp://рф.test/статья-нет\r\n";
        for (int i = 0; i < 20; ++i)
            journal += "http://news.test/статья?id=" + QByteArray::number(i) + "\r\n";
        env->writeFile(QStringLiteral("RaVod.vtl"), journal);

        Browser browser;
        openBrowser(browser);
        type(browser, text("Стат"));
        QStringList expected = strings({"http://СТАТЬЯ.рф/2", "http://www.статья.рф/1"});
        // Two prefix matches leave ten rows for the newest substring matches, 19 down to 10. The
        // older рф.test line gets no row.
        for (int i = 19; i > 9; --i)
            expected << QStringLiteral("http://news.test/статья?id=%1").arg(i);
        QCOMPARE(rows(browser.popup), expected);
    }

    void suggestsFromEverySourceWithoutChangingTheText() {
        for (const char* line : {"http://www.news.test/old", "http://other.test/",
                                 "http://a.test/"
                                 "news"})
            appendJournalLine(QString::fromLatin1(line));
        appendJournalLine(QStringLiteral("http://www.news.test/new"));
        env->writeFile(QStringLiteral("fdb.txt"), "newsfeed.test,unrelated.test\r\n");
        QString error;
        // A favourite is stored as a title and an address; only the address is matched and listed.
        QVERIFY(favorites::save(favorites::filePath(env->folder()),
                                {QStringLiteral("Новости - http://news.favorite.test/")}, &error));

        Browser browser;
        openBrowser(browser);
        type(browser, QStringLiteral("new"));
        QVERIFY(browser.popup->isVisible());
        // Among prefix matches the favourites come first, then the address list, then the journal
        // with its newest line on top. other.test and unrelated.test don't contain "new".
        QCOMPARE(rows(browser.popup),
                 strings({"http://news.favorite.test/", "newsfeed.test", "http://www.news.test/new",
                          "http://www.news.test/old", "http://a.test/news"}));
        QCOMPARE(browser.box->currentText(), QStringLiteral("new"));
        // The first Down picks row 0 and the second row 1. Neither changes the typed text, so the
        // keys sent further down continue "new" to "news.".
        QTest::keyClick(browser.box, Qt::Key_Down);
        QTest::keyClick(browser.box, Qt::Key_Down);
        QCOMPARE(browser.popup->currentRow(), 1);
        QCOMPARE(browser.box->currentText(), QStringLiteral("new"));
        QVERIFY(browser.view->navigated.isEmpty());

        // A navigation since the last key is found at the next one.
        appendJournalLine(QStringLiteral("http://news.latest.test/"));
        type(browser, QStringLiteral("s."));
        // "news." no longer fits newsfeed.test, so the newest journal line moves up to row 1,
        // right after the favourite.
        QCOMPARE(browser.popup->item(1)->text(), QStringLiteral("http://news.latest.test/"));
    }

    void aClearedJournalIsReadAfresh() {
        appendJournalLine(QStringLiteral("http://old.test/"));
        Browser browser;
        openBrowser(browser);
        type(browser, QStringLiteral("test"));
        QCOMPARE(rows(browser.popup), strings({"http://old.test/"}));
        clearJournal();
        appendJournalLine(QStringLiteral("http://new.test/"));
        // Two lines make the new journal longer than the old one, so its size looks like plain
        // growth. A reader that only took in what lies beyond the old end would keep old.test and
        // miss new.test.
        appendJournalLine(QStringLiteral("http://newer.test/"));
        type(browser, QStringLiteral("/"));
        QCOMPARE(rows(browser.popup), strings({"http://newer.test/", "http://new.test/"}));
    }

    // Another program cuts the journal in place and writes it anew while the suggestions read
    // it: the next key finds what the file holds now; nothing read past its end can fault.
    void aJournalCutAndGrownByAnotherWriterWhileSearched() {
        QByteArray bytes;
        for (int i = 0; i < 100'000; ++i)
            bytes += "http://old" + QByteArray::number(i) + ".test/page\r\n";
        env->writeFile(QStringLiteral("RaVod.vtl"), bytes);
        Browser browser;
        openBrowser(browser);
        type(browser, QStringLiteral("old99999"));
        QCOMPARE(rows(browser.popup), strings({"http://old99999.test/page"}));

        QFile file(journalPath());
        // With Append, a write goes to the new end of the file after resize() has cut it.
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        QVERIFY(file.resize(bytes.indexOf("http://old50000.")));
        file.write("http://old-new.test/\r\n");
        // The file stays open, so the flush is what makes the new line visible to the reader.
        file.flush();
        // Taking the last 9 away and typing it again asks for the same text afresh. Five
        // backspaces later the box holds "old", which fits both the added line and the ones left
        // over.
        QTest::keyClick(browser.box, Qt::Key_Backspace);
        type(browser, QStringLiteral("9"));
        QVERIFY(!browser.popup->isVisible());
        type(browser, QStringLiteral("\b\b\b\b\b"));
        QCOMPARE(rows(browser.popup).first(2),
                 strings({"http://old-new.test/", "http://old49999.test/page"}));

        // Cut and written again over and over while keys are typed: every key is answered.
        std::atomic<bool> typing = true;
        std::thread writer([&] {
            QFile other(journalPath());
            if (!other.open(QIODevice::ReadWrite | QIODevice::Append))
                return;
            // The limit on rounds ends the thread even if the flag were never cleared.
            for (int round = 0; typing && round < 100'000; ++round) {
                // The cut goes to nothing or to a third in turn, and the length written varies
                // with the round, so the file shrinks, grows and ends in the middle of lines at
                // changing places.
                other.resize(round % 2 == 0 ? 0 : bytes.size() / 3);
                other.write(bytes.first(bytes.size() / 2 + round % 1000));
                other.flush();
            }
        });
        // Adds a 1 and removes it ten times, so the text ends as it began. A failed wait only
        // leaves type(), so the flag is still cleared and the thread joined; destroying a running
        // std::thread would end the program.
        for (int i = 0; i < 20; ++i)
            type(browser, i % 2 == 0 ? QStringLiteral("1") : QStringLiteral("\b"));
        typing = false;
        writer.join();
        QVERIFY(browser.box->lineEdit()->text().startsWith(QStringLiteral("old")));
    }

    void arrowsAndEnterGoToThePickedAddress() {
        appendJournalLine(QStringLiteral("http://one.test/"));
        appendJournalLine(QStringLiteral("http://two.test/"));
        Browser browser;
        openBrowser(browser);
        type(browser, QStringLiteral("t"));
        QCOMPARE(rows(browser.popup), strings({"http://two.test/", "http://one.test/"}));
        // The list opens with no row picked, so two steps down are needed to reach the second row.
        QTest::keyClick(browser.box, Qt::Key_Down);
        QTest::keyClick(browser.box, Qt::Key_Down);
        QTest::keyClick(browser.box, Qt::Key_Return);
        QCOMPARE(browser.view->navigated, QStringList{QStringLiteral("http://one.test/")});
        // The box takes over the picked address only with Enter, not while the arrows move.
        QCOMPARE(browser.box->currentText(), QStringLiteral("http://one.test/"));
        QVERIFY(!browser.popup->isVisible());
    }

    void enterWithoutAPickGoesToTheTypedText() {
        appendJournalLine(QStringLiteral("http://one.test/"));
        Browser browser;
        openBrowser(browser);
        type(browser, QStringLiteral("one.t"));
        QVERIFY(browser.popup->isVisible());
        QTest::keyClick(browser.box, Qt::Key_Return);
        // An open list doesn't choose its first row by itself: Enter sends "one.t" as typed,
        // although one.test is on offer.
        QCOMPARE(browser.view->navigated, QStringList{QStringLiteral("one.t")});
        QVERIFY(!browser.popup->isVisible());
    }

    void escClosesTheListWithoutNavigating() {
        appendJournalLine(QStringLiteral("http://one.test/"));
        Browser browser;
        openBrowser(browser);
        type(browser, QStringLiteral("one"));
        QVERIFY(browser.popup->isVisible());
        QTest::keyClick(browser.box, Qt::Key_Down);
        QTest::keyClick(browser.box, Qt::Key_Escape);
        QVERIFY(!browser.popup->isVisible());
        QVERIFY(browser.view->calls.isEmpty()); // neither Navigate nor GoBack
        // Closing the list drops the pick made with Down and leaves the typed text.
        QCOMPARE(browser.box->currentText(), QStringLiteral("one"));
        // With the list closed, Esc is the window's Back again.
        QTest::keyClick(browser.box, Qt::Key_Escape);
        QCOMPARE(browser.view->calls, QStringList{QStringLiteral("GoBack")});
    }

    void mouseClickGoesToTheAddress() {
        appendJournalLine(QStringLiteral("http://one.test/"));
        appendJournalLine(QStringLiteral("http://two.test/"));
        Browser browser;
        openBrowser(browser);
        type(browser, QStringLiteral("o"));
        const QRect second = browser.popup->visualItemRect(browser.popup->item(1));
        // The click goes to the viewport because visualItemRect() gives its coordinates and item
        // views receive the mouse there.
        QTest::mouseClick(browser.popup->viewport(), Qt::LeftButton, {}, second.center());
        // two.test is newer but holds the "o" only inside, so one.test stands above it. The rows
        // can still be read after the click because hiding the list doesn't empty it.
        QCOMPARE(rows(browser.popup), strings({"http://one.test/", "http://two.test/"}));
        QCOMPARE(browser.view->navigated, QStringList{QStringLiteral("http://two.test/")});
        QVERIFY(!browser.popup->isVisible());
    }

    void nothingMatchingShowsNoList() {
        appendJournalLine(QStringLiteral("http://one.test/"));
        Browser browser;
        openBrowser(browser);
        type(browser, QStringLiteral("zzz"));
        QVERIFY(!browser.popup->isVisible());
        // Three backspaces remove "zzz" and the rest makes "on", so a list hidden for lack of
        // matches has to open again.
        type(browser, QStringLiteral("\b\b\bon"));
        QVERIFY(browser.popup->isVisible());
        // An empty box asks for nothing and shows nothing.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(browser.box, Qt::Key_Backspace);
        QVERIFY(!browser.popup->isVisible());
    }
};

// Focus, key and mouse events need a full QApplication, which this main() creates.
QTEST_MAIN(SuggestionsTest)
#include "tst_Suggestions.moc"
