/*
 * Tests the favorites window frmFavor from outside: entries are added by a call by name, its menu
 * actions are triggered by object name, and the shown list is compared with the saved file.
 * Entries go from the call into the list model, are written as RTF when the window closes, and are
 * read again when it is next shown. Each slot makes its own TestEnvironment first, which holds the
 * folder and the scripted dialogs. Answers must be queued before the action that asks for them,
 * and the boxes shown are recorded for checking.
 */
#include "app/Program.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "history/FavoritesFile.h"
#include "history/FavoritesImport.h"
#include "history/HistoryWindows.h"
#include "history/RtfReader.h"
#include "history/RtfWriter.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestData.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QtTest>

using namespace velmora;
using test::ScriptedDialogs;
using test::TestEnvironment;

namespace {

const QString FileName = u"Favorites.dlx"_qs;

// What a browser window's "Добавить в избранное" does.
Window* addFromBrowser(const QString& entry) {
    // Shows the window if need be, then calls its method by name. The direct connection runs it
    // within this call, so the list is up to date on return. A null result means there is no such
    // window or no method that takes a QString.
    Window* window = registry().show(u"frmFavor"_qs);
    if (window == nullptr ||
        !QMetaObject::invokeMethod(window, "AddFromBrowser", Qt::DirectConnection,
                                   Q_ARG(QString, entry)))
        return nullptr;
    return window;
}

QListView* list(Window* window) {
    return window->findChild<QListView*>(u"favorites"_qs);
}

// Reads the display text from the model in row order, so it gives what the user sees, not what the
// file holds. The two can differ until the window saves.
QStringList shownEntries() {
    QStringList entries;
    const QAbstractItemModel* model = list(registry().get(u"frmFavor"_qs))->model();
    for (int row = 0; row < model->rowCount(); ++row)
        entries.append(model->index(row, 0).data().toString());
    return entries;
}

// Closing saves the list, but the window is deleted only by a deferred event. Sending that event
// here makes find() return null at once and the next show() build a window that reads the file.
// The window must be open, as the result of find() is used unchecked.
void closeFavorites() {
    registry().find(u"frmFavor"_qs)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The action's handler is called before trigger() returns, so answers for the boxes it opens
// directly must already be queued.
void trigger(const QString& action) {
    registry().get(u"frmFavor"_qs)->findChild<QAction*>(action)->trigger();
}

} // namespace

class FavoritesWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each slot and each data row. The window type must be registered before the slots
    // can show frmFavor by name.
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        registerHistoryWindows(registry());
    }

    void twelveEntriesSurviveCloseAndReopen() {
        TestEnvironment env;
        QStringList added;
        // Entries 3, 6, 9 and 12 are Cyrillic, the others plain ASCII, so both kinds pass through
        // the RTF writer and reader. arg() fills both places of %1 with the same number.
        for (int i = 1; i <= 12; ++i)
            added.append(i % 3 == 0 ? u"Страница №%1 - http://сайт.рф/%1"_qs.arg(i)
                                    : u"Page %1 - http://example.org/%1"_qs.arg(i));
        for (const QString& entry : added)
            QVERIFY(addFromBrowser(entry));
        QCOMPARE(shownEntries(), added);
        closeFavorites();
        QVERIFY(registry().find(u"frmFavor"_qs) == nullptr);

        // The saved text is the count on one line and the entries on the next, each followed by a
        // bar, the last one too. Twelve entries also make the count two digits long.
        const QString plain = rtf::toPlainText(env.readFile(FileName));
        QCOMPARE(plain, u"12\r\n"_qs + added.join(u'|') + u"|\r\n"_qs);
        registry().show(u"frmFavor"_qs);
        QCOMPARE(shownEntries(), added);
        QVERIFY2(env.dialogs().shown.isEmpty(), "a first start and a normal load say nothing");
    }

    // A count of 0 followed by an empty line must come back as no entries, not as one empty entry.
    void emptyListIsSavedAsZero() {
        TestEnvironment env;
        registry().show(u"frmFavor"_qs);
        closeFavorites();
        QCOMPARE(rtf::toPlainText(env.readFile(FileName)), u"0\r\n\r\n"_qs);
        registry().show(u"frmFavor"_qs);
        QCOMPARE(shownEntries(), QStringList());
        QVERIFY(env.dialogs().shown.isEmpty());
    }

    // The bar separates entries in the file, so one inside a title would split it in two. On
    // adding it becomes a broken bar, and a line break, which would end the line of entries,
    // becomes one space.
    void barInTitleNoLongerLosesEntries() {
        TestEnvironment env;
        addFromBrowser(u"Новости | Сайт - http://news.example/"_qs);
        addFromBrowser(u"Вторая\r\nстрока - http://two.example/"_qs);
        addFromBrowser(u"Last - http://last.example/"_qs);
        closeFavorites();
        // A6 is the broken bar in Windows-1251, and this is how RTF escapes that byte.
        QVERIFY(env.readFile(FileName).contains("\\'a6"));
        registry().show(u"frmFavor"_qs);
        QCOMPARE(shownEntries(), QStringList({u"Новости ¦ Сайт - http://news.example/"_qs,
                                              u"Вторая строка - http://two.example/"_qs,
                                              u"Last - http://last.example/"_qs}));
    }

    void loadsFilesOfTheWindowsProgram_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        const QStringList three{u"Новости - http://news.ru/"_qs,
                                u"Yandex - http://www.yandex.ru/"_qs,
                                u"Почта - http://mail.ru/"_qs};
        QTest::newRow("rich-text control")
            << FileName << test::readData(QStringLiteral("windows-control.rtf")) << three;
        // The count says 5, but splitting at the bars gives only three addresses and the empty
        // rest after the last bar. Four entries are expected: loading stops at what is there, and
        // the empty rest counts because the number allows it.
        QTest::newRow("name in other letter case, count beyond the entries")
            << u"favorites.DLX"_qs
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 "
                          "Arial CYR;}}\\viewkind4\\uc1\\pard\\f0\\fs20 5\\par "
                          "\\'cd\\'ee\\'e2\\'ee\\'f1\\'f2\\'e8 - http://news.ru/|Yandex - "
                          "http://www.yandex.ru/|\\'cf\\'ee\\'f7\\'f2\\'e0 - "
                          "http://mail.ru/|\\par}")
            << three + QStringList{QString()};
        // No RTF header here, just bytes: CF EE F7 F2 E0 spell the Cyrillic title in Windows-1251.
        // The count of 1 keeps the empty rest after the bar from becoming a second entry.
        QTest::newRow("plain text in Windows-1251")
            << FileName << QByteArray("1\r\n\xcf\xee\xf7\xf2\xe0 - http://mail.ru/|")
            << QStringList{three.last()};
    }
    void loadsFilesOfTheWindowsProgram() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        TestEnvironment env;
        // Written before the window is shown, since loading happens on opening. The name comes
        // from the row, so a file spelled in another letter case must be found as well.
        env.writeFile(name, bytes);
        registry().show(u"frmFavor"_qs);
        QCOMPARE(shownEntries(), entries);
        QVERIFY(env.dialogs().shown.isEmpty());
    }

    void unreadableFileIsReportedAndKept() {
        TestEnvironment env;
        // Valid RTF, but a word stands where the count belongs, so the contents cannot be taken as
        // a list.
        const QByteArray damaged = rtf::fromPlainText(u"много\r\nA - a|"_qs);
        env.writeFile(FileName, damaged);
        // Adding opens the window, and opening reads the damaged file. That gives exactly one
        // message, and the new entry still goes in.
        addFromBrowser(u"New - http://new.example/"_qs);
        QCOMPARE(env.dialogs().shown.size(), 1);
        const ScriptedDialogs::Shown& box = env.dialogs().last();
        QVERIFY(!box.text.isEmpty());
        QCOMPARE(box.title, u"Velmora"_qs);
        QCOMPARE(box.icon, DialogIcon::Information);
        QCOMPARE(shownEntries(), QStringList{u"New - http://new.example/"_qs});

        closeFavorites();
        // The old bytes are kept unchanged under the .bak name before the new list takes the
        // file's place, so saving does not destroy what could not be read.
        QCOMPARE(env.readFile(FileName + u".bak"_qs), damaged);
        QCOMPARE(rtf::toPlainText(env.readFile(FileName)),
                 u"1\r\nNew - http://new.example/|\r\n"_qs);
    }

    void failedSaveIsReportedAndWindowCloses() {
        TestEnvironment env;
        addFromBrowser(u"A - a"_qs);
        // Points the program at a folder that does not exist, so the save on closing fails. This
        // comes after the window has opened, so that loading is not affected.
        services().appFolder = env.file(u"gone/away"_qs);
        closeFavorites();
        QCOMPARE(env.dialogs().shown.size(), 1);
        const ScriptedDialogs::Shown& box = env.dialogs().last();
        QVERIFY(!box.text.isEmpty());
        QCOMPARE(box.title, u"Velmora"_qs);
        // There is only an OK button: the message informs and gives no way to stop the closing, as
        // the last check confirms.
        QCOMPARE(box.buttons, DialogButtons::Ok);
        QCOMPARE(box.icon, DialogIcon::None);
        QVERIFY(registry().find(u"frmFavor"_qs) == nullptr);
    }

    void orderlyEndWritesOpenFavorites() {
        TestEnvironment env;
        addFromBrowser(u"Kept - http://kept.example/"_qs);
        // The window is still open here and nobody closes it; ending the program must save its
        // list all the same.
        program::end();
        QCOMPARE(rtf::toPlainText(env.readFile(FileName)),
                 u"1\r\nKept - http://kept.example/|\r\n"_qs);
    }

    void addAsksNameThenAddress_data() {
        QTest::addColumn<QStringList>("answers"); // a null string cancels the box
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("messageTitle");
        QTest::addColumn<QStringList>("entries");
        const QStringList both{u"Введите название сайта"_qs, u"Введите адрес сайта"_qs};
        // Also shows that a bar typed into the box is replaced like one that comes from a browser
        // window.
        QTest::newRow("name and address")
            << QStringList{u"Сайт | раз"_qs, u"http://one.example/"_qs} << both << QString()
            << QString() << QStringList{u"Сайт ¦ раз - http://one.example/"_qs};
        // The two passwords are treated differently: the one before the @ is cut out, so bob:pw@
        // becomes bob@, while the value in the query is masked as three stars.
        QTest::newRow("address with passwords")
            << QStringList{u"Почта"_qs, u"http://bob:pw@m.test/in?Password=pw"_qs} << both
            << QString() << QString()
            << QStringList{u"Почта - http://bob@m.test/in?Password=***"_qs};
        // An empty literal is not a null string, so this row confirms the box with nothing typed,
        // while the next one cancels it. Both must end the same way: one message, no question
        // about the address, and no entry.
        QTest::newRow("empty name") << QStringList{u""_qs} << both.mid(0, 1)
                                    << u"Чтобы добавить сайт в список Вы должны ввести "
                                       "правильное имя!."_qs
                                    << u"Drellix Browser v1.0.0"_qs << QStringList{};
        QTest::newRow("cancelled name")
            << QStringList{QString()} << both.mid(0, 1)
            << u"Чтобы добавить сайт в список Вы должны ввести правильное имя!."_qs
            << u"Drellix Browser v1.0.0"_qs << QStringList{};
        // The name was accepted, so both questions are asked before the empty address is refused.
        QTest::newRow("empty address")
            << QStringList{u"Сайт"_qs, u""_qs} << both << u"Введите правильный адрес"_qs
            << u"Velmora"_qs << QStringList{};
    }
    void addAsksNameThenAddress() {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, prompts);
        QFETCH(QString, message);
        QFETCH(QString, messageTitle);
        QFETCH(QStringList, entries);
        TestEnvironment env;
        registry().show(u"frmFavor"_qs);
        // The answers are queued in the order the boxes will ask, before the action runs. Null
        // means cancel and anything else, even an empty text, is typed in.
        for (const QString& answer : answers)
            answer.isNull() ? env.dialogs().cancelInput() : env.dialogs().answerInput(answer);
        trigger(u"mnuAList"_qs);

        QStringList asked;
        QStringList titles;
        // Questions and messages are recorded in one list, so the questions are picked out by kind
        // to check their order.
        for (const ScriptedDialogs::Shown& box : env.dialogs().shown)
            if (box.kind == ScriptedDialogs::Shown::Kind::Input) {
                asked.append(box.text);
                titles.append(box.title);
            }
        QCOMPARE(asked, prompts);
        // The second title ends in a space, and the comparison is exact. With a single prompt,
        // mid() leaves only the first title as expected.
        QCOMPARE(titles, QStringList({u"Velmora"_qs, u"Velmora "_qs}).mid(0, prompts.size()));
        const QList<ScriptedDialogs::Shown> messages = env.dialogs().messages();
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(messages.first().text, message);
            QCOMPARE(messages.first().title, messageTitle);
            QCOMPARE(messages.first().icon, DialogIcon::Information);
        }
        QCOMPARE(shownEntries(), entries);
    }

    // Numbers count from 1, so with three entries 1 to 3 are valid: 1 leaves B and C, 3 leaves A
    // and B. Zero behaves like cancelling and stays silent, while 4, a negative number and text
    // bring up the message.
    void removesByNumber_data() {
        QTest::addColumn<QString>("answer"); // a null string cancels the box
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("wrongNumber");
        const QStringList all{u"A - a"_qs, u"B - b"_qs, u"C - c"_qs};
        QTest::newRow("0") << u"0"_qs << all << false;
        QTest::newRow("cancelled") << QString() << all << false;
        QTest::newRow("1 removes the top") << u"1"_qs << all.mid(1) << false;
        QTest::newRow("the last") << u"3"_qs << all.mid(0, 2) << false;
        QTest::newRow("count plus one") << u"4"_qs << all << true;
        QTest::newRow("text") << u"abc"_qs << all << true;
        QTest::newRow("negative") << u"-2"_qs << all << true;
    }
    void removesByNumber() {
        QFETCH(QString, answer);
        QFETCH(QStringList, left);
        QFETCH(bool, wrongNumber);
        TestEnvironment env;
        for (const QString& entry : {u"A - a"_qs, u"B - b"_qs, u"C - c"_qs})
            addFromBrowser(entry);
        answer.isNull() ? env.dialogs().cancelInput() : env.dialogs().answerInput(answer);
        trigger(u"mnuRList"_qs);

        // Adding the three entries showed no box, so the first one recorded is the question for
        // the number.
        QCOMPARE(env.dialogs().shown.first().text,
                 u"Введите номер ссылки, который Вы хотите удалить..."_qs);
        QCOMPARE(env.dialogs().shown.first().title, u"Velmora"_qs);
        const QList<ScriptedDialogs::Shown> messages = env.dialogs().messages();
        QCOMPARE(messages.size(), wrongNumber ? 1 : 0);
        if (wrongNumber) {
            QCOMPARE(messages.first().text, u"Пожалуйста, наберите правильный номер"_qs);
            QCOMPARE(messages.first().title, u"Velmora"_qs);
            QCOMPARE(messages.first().icon, DialogIcon::Information);
        }
        QCOMPARE(shownEntries(), left);
    }

    void doubleClickOpensEntryInMainWindow() {
        TestEnvironment env;
        test::FakeBrowserWindow::registerAsMainWindow();
        // The title itself contains " - ", so the address has to be taken after the last
        // separator. Taken after the first, it would begin with the second half of the title.
        Window* window = addFromBrowser(u"Поиск - новости - http://target.example/?q=1"_qs);
        // The click position below comes from the laid-out list, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QListView* favorites = list(window);
        const QRect row = favorites->visualRect(favorites->model()->index(0, 0));
        // A double click is a press and release, then the second press as a double click.
        QTest::mouseClick(favorites->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(favorites->viewport(), Qt::LeftButton, {}, row.center());

        auto* main = qobject_cast<test::FakeBrowserWindow*>(findMainWindow());
        QVERIFY(main != nullptr);
        // The whole list is compared, so the entry must be opened exactly once although two
        // presses arrive.
        QCOMPARE(main->webView()->navigated, QStringList{u"http://target.example/?q=1"_qs});
        QVERIFY(main->isVisible());
    }

    void listFollowsWindowSize() {
        TestEnvironment env;
        Window* window = registry().show(u"frmFavor"_qs);
        QListView* favorites = list(window);
        QCOMPARE(window->objectName(), u"frmFavor"_qs);
        QCOMPARE(window->windowTitle(), u"Избранное"_qs);

        window->resize(twips::toPixels(9000), twips::toPixels(6000));
        const QRect outer = window->frameGeometry();
        // The width follows the window's inner width, but the height below follows the outer
        // frame, title bar included. At 15 twips to a pixel, 9000 twips are 600 pixels and the 495
        // taken off are 33, which leaves a list 567 pixels wide.
        QCOMPARE(favorites->width(), twips::toPixels(twips::fromPixels(window->width()) - 495));
        // The list and its scroll bar stay inside the window.
        QVERIFY(favorites->mapTo(window, QPoint(favorites->width(), 0)).x() < window->width());
        QCOMPARE(favorites->height(), twips::toPixels(twips::fromPixels(outer.height()) - 795));

        const QSize before = favorites->size();
        // At that scale 5 pixels are 75 twips, and taking off 495 would give a negative width. The
        // list must then keep the size it had.
        window->resize(5, 5);
        QCOMPARE(favorites->size(), before);
    }

    // The list's pop-up menu: a profile found in the home folder and a chosen file are
    // imported, each address once, and the list is exported to a file that imports back.
    void importsAndExportsFromTheListMenu() {
        TestEnvironment env;
        QTemporaryDir home;
        const QString profile = home.filePath(u".config/chromium/Default/Bookmarks"_qs);
        QVERIFY(QDir().mkpath(QFileInfo(profile).path()));
        // Lays a bookmarks file at the place below the home folder where Chromium keeps its
        // default profile, so that the window can find it.
        QVERIFY(QFile::copy(test::dataPath(u"bookmarks/chromium-Bookmarks.json"_qs), profile));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // A failed check returns from the slot at once. The guard restores HOME on that path too,
        // so later slots do not look in the deleted temporary folder.
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });

        // The same page as the file's first (host case and a trailing "/" aside); the file's
        // "http://chromium.org" is another address and is added.
        Window* window = addFromBrowser(u"Chromium - https://WWW.Chromium.org"_qs);
        QVERIFY(window);
        auto* importMenu = window->findChild<QMenu*>(u"mnuImport"_qs);
        QVERIFY(importMenu);
        // The menu is never really opened here, so its signal is sent by hand; the profile's
        // action is looked up only afterwards.
        Q_EMIT importMenu->aboutToShow();
        QAction* fromProfile = window->findChild<QAction*>(u"mnuImportProfile"_qs);
        QVERIFY(fromProfile);
        // The action carries the full path of the profile, while its text names only the browser
        // and the profile.
        QCOMPARE(fromProfile->data().toString(), QFileInfo(profile).absoluteFilePath());
        QVERIFY(fromProfile->text().startsWith(u"Chromium: Default"_qs));
        fromProfile->trigger();
        // The report may come after trigger() has returned, so the check keeps running the event
        // loop until it is there.
        QTRY_COMPARE(env.dialogs().shown.size(), 1);
        // Three added to the one entry already present make the four expected below.
        QVERIFY2(env.dialogs().last().text.startsWith(u"Добавлено закладок: 3. Пропущено: 2."_qs),
                 qPrintable(env.dialogs().last().text));
        // The first address stands only once, in the spelling it was first added with. The http
        // address is kept apart from the https one, and the password in the last query is masked,
        // as it is for typed addresses.
        const QStringList imported = {
            u"Chromium - https://WWW.Chromium.org"_qs,
            u"Новости - https://news.example.ru/?utm=1"_qs,
            u"Ещё раз Chromium - http://chromium.org"_qs,
            u"Вход - https://mail.example.com/login?user=ann&Password=***"_qs};
        QCOMPARE(shownEntries(), imported);
        // What the box reports is in the file already, the window still open.
        QCOMPARE(favorites::load(env.file(FileName)).entries, imported);

        // A file of another kind adds nothing and says why.
        env.writeFile(u"notes.txt"_qs, "заметки");
        // Queues the path that the file dialog will return, so it must come before the trigger.
        env.dialogs().openAnswers.enqueue(env.file(u"notes.txt"_qs));
        trigger(u"mnuImportFile"_qs);
        QTRY_COMPARE(env.dialogs().shown.size(), 3);
        QCOMPARE(env.dialogs().last().icon, DialogIcon::Warning);
        QVERIFY(env.dialogs().last().text.contains(u"не файл закладок"_qs));
        // Still the four from before: the refused file must not change the list.
        QCOMPARE(shownEntries().size(), 4);

        const QString exported = env.file(u"bookmarks.html"_qs);
        env.dialogs().saveAnswers.enqueue(exported);
        trigger(u"mnuExport"_qs);
        // Checked without waiting, so the export has to be finished and reported by the time
        // trigger() returns.
        QCOMPARE(env.dialogs().last().text, favorites::exportSummary(4, exported));
        // Reading the exported file with nothing to compare against must give the same four
        // entries in the same order, the masked password included.
        QCOMPARE(favorites::importFile(exported, {}, false).added, shownEntries());
    }
};

// Supplies main() with the application object that the widgets need, and runs the slots in the
// order they are declared.
QTEST_MAIN(FavoritesWindowTest)
#include "tst_frmFavor.moc"
