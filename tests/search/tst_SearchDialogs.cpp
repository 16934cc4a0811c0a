/*
 * Works the search dialogs, and the panel that opens them, as a user would, and checks which
 * addresses reach the main window's fake web view and which windows stay loaded or visible.
 * Windows are fetched from the shared registry by name and controls by object name, so the tests
 * need no access to the dialogs' classes. Window types are registered once before the first test;
 * after that each row gets a new environment and main window, and cleanup drops the environment.
 * The dialog table supplies control names and expected behaviour to the data functions and to the
 * test bodies.
 */
#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "app/WrappingButton.h"
#include "search/SearchEngines.h"
#include "search/SearchWindows.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmora;
using search::Engine;

namespace {

// What a test needs to drive one dialog. The control names are spelled dialog by dialog because
// findChild() compares them exactly: "command1" and "Command1" are different names.
struct DialogCase {
    const char* name;
    QString queryBox;
    QString searchButton;
    QString cancelButton;
    // The six older dialogs hide after a search and are unloaded by cancel; AltaVista and
    // Wikipedia stay open after a search and are only hidden by cancel.
    bool older;
};

// A dialog named in a test's data rows must have an entry here, since the tests look the entry up
// by name and use the result of std::find_if directly.
const QList<DialogCase> dialogCases{
    {"Form2", QStringLiteral("Text1"), QStringLiteral("command1"), QStringLiteral("command2"),
     true},
    {"frmAS", QStringLiteral("Text1"), QStringLiteral("command1"), QStringLiteral("command11"),
     true},
    {"frmMS", QStringLiteral("Text1"), QStringLiteral("Command1"), QStringLiteral("command2"),
     true},
    {"frmRS", QStringLiteral("Text1"), QStringLiteral("command1"), QStringLiteral("command2"),
     true},
    {"frmRTS", QStringLiteral("Text1"), QStringLiteral("Command1"), QStringLiteral("command2"),
     true},
    {"frmYS", QStringLiteral("Text1"), QStringLiteral("Command1"), QStringLiteral("command2"),
     true},
    {"frmAVS", QStringLiteral("txtSearch"), QStringLiteral("UserControl11"),
     QStringLiteral("UserControl12"), false},
    {"frmWPS", QStringLiteral("Text1"), QStringLiteral("UserControl11"),
     QStringLiteral("UserControl12"), false},
};

// Each awkward character here would damage an address if left raw: '#' starts the fragment, '&'
// starts the next parameter, and the Cyrillic letter takes two bytes in UTF-8. Encoded, the text
// is C%23%20%D0%B8%20AT%26T.
const QString Query = QStringLiteral("C# и AT&T");

// For the seven engine dialogs the expectation comes from search::resultsAddress(), so a test
// using it proves that the dialog chose the right engine and passed the query on whole; the text
// of those addresses is checked in tst_SearchEngines.cpp. The Wikipedia address is written out
// instead.
QString expectedAddress(const QString& dialog) {
    const QHash<QString, Engine> engines{
        {QStringLiteral("Form2"), Engine::Google},     {QStringLiteral("frmAS"), Engine::Aport},
        {QStringLiteral("frmMS"), Engine::Mail},       {QStringLiteral("frmRS"), Engine::Rambler},
        {QStringLiteral("frmRTS"), Engine::RedTram},   {QStringLiteral("frmYS"), Engine::Yandex},
        {QStringLiteral("frmAVS"), Engine::AltaVista},
    };
    if (dialog == QStringLiteral("frmWPS"))
        // The language list starts on Russian.
        return QStringLiteral("http://ru.") + config::WikipediaDomain +
               QStringLiteral("/wiki/Special:Search?search=C%23%20%D0%B8%20AT%26T&go=Go");
    // QHash::value() gives a default Engine for a name it does not hold, with no error, so a new
    // engine dialog needs a row in the table above as well.
    return search::resultsAddress(engines.value(dialog), Query);
}

// Finds the window afresh on each call, so it stays right after a dialog has been unloaded and
// loaded again. The result is null both when the window is not loaded and when it has no child of
// type T with that name; a subclass of T counts as a match.
template <class T> T* control(const QString& window, const QString& name) {
    Window* w = registry().find(window);
    return w == nullptr ? nullptr : w->findChild<T*>(name);
}

// Unloaded windows are destroyed once the event loop comes round again.
void flushDeletes() {
    // The null receiver means the pending deletions of all objects are carried out, so the checks
    // that follow need not run an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Window* mainWin() {
    return findMainWindow();
}

// The cast gives null for a view of another type. It succeeds because init() registers the fake
// browser window before the main window is made.
test::FakeWebView* mainView() {
    return qobject_cast<test::FakeWebView*>(mainWindow()->webView());
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each data row. A slot whose
// name ends in _data fills the rows for the slot of the same name without the ending.
class SearchDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> env_;

private Q_SLOTS:
    void initTestCase() {
        // Needed here too, because init() has not run yet when the windows are registered.
        velmora::test::failOnUnexpectedWarnings();
        registerSearchWindows(registry());
    }

    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env_ = std::make_unique<test::TestEnvironment>();
        // Must come before mainWindow(), which would otherwise not give the fake window that
        // mainView() expects. The result of mainWindow() is dropped: the call is made so that a
        // main window exists before a dialog opens.
        test::FakeBrowserWindow::registerAsMainWindow();
        mainWindow();
    }

    // Qt Test calls this after a failed row too, so the next row does not inherit its environment.
    void cleanup() { env_.reset(); }

    // Two rows for each of the eight dialogs, sixteen in all: the search button and the Enter key
    // must lead to the same result.
    void searchSendsMainWindowToResults_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("byEnter");
        for (const DialogCase& d : dialogCases) {
            QTest::addRow("%s, button", d.name) << QString::fromLatin1(d.name) << false;
            QTest::addRow("%s, Enter", d.name) << QString::fromLatin1(d.name) << true;
        }
    }

    void searchSendsMainWindowToResults() {
        QFETCH(QString, dialog);
        QFETCH(bool, byEnter);
        const DialogCase& d =
            *std::find_if(dialogCases.begin(), dialogCases.end(),
                          [&](const DialogCase& c) { return dialog == QLatin1String(c.name); });

        Window* window = registry().show(dialog);
        auto* query = control<QLineEdit>(dialog, d.queryBox);
        auto* search = control<QPushButton>(dialog, d.searchButton);
        QVERIFY(query && search);
        QVERIFY(query->text().isEmpty());
        query->setText(Query);

        // An older dialog is gone from the screen after one search. The other two stay open, so
        // they are pressed twice to show that a further search works from the same dialog.
        const int presses = d.older ? 1 : 2;
        for (int i = 0; i < presses; ++i) {
            if (byEnter)
                QTest::keyClick(query, Qt::Key_Return);
            else
                search->click();
        }

        // The expected list repeats the address once per press: one copy for Form2, two for
        // frmAVS. A press that navigated twice, or not at all, changes the length and fails.
        QCOMPARE(mainView()->navigated, QStringList(presses, expectedAddress(dialog)));
        QCOMPARE(window->isVisible(), !d.older);
        // The test never shows the main window itself, so if it is visible here the search brought
        // it up.
        QCOMPARE(mainWin()->isVisible(), d.older);

        // Reopened, it shows the query of the search.
        QCOMPARE(registry().show(dialog), window);
        QCOMPARE(query->text(), Query);
    }

    // Cancel follows the dialog's group: an older one is unloaded and its query lost, while
    // AltaVista and Wikipedia keep the query and bring the main window up.
    void cancelOrCloseBox_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("queryKept");
        QTest::addColumn<bool>("mainShown");
        for (const DialogCase& d : dialogCases)
            QTest::addRow("%s, cancel", d.name)
                << QString::fromLatin1(d.name) << false << !d.older << !d.older;
        // The close box makes no such difference between the groups. These two dialogs lose the
        // text that their own cancel button would have kept, and the main window stays hidden.
        QTest::newRow("frmAVS, close box") << QStringLiteral("frmAVS") << true << false << false;
        QTest::newRow("frmWPS, close box") << QStringLiteral("frmWPS") << true << false << false;
        QTest::newRow("Form2, close box") << QStringLiteral("Form2") << true << false << false;
    }

    void cancelOrCloseBox() {
        QFETCH(QString, dialog);
        QFETCH(bool, closeBox);
        QFETCH(bool, queryKept);
        QFETCH(bool, mainShown);
        const DialogCase& d =
            *std::find_if(dialogCases.begin(), dialogCases.end(),
                          [&](const DialogCase& c) { return dialog == QLatin1String(c.name); });

        Window* window = registry().show(dialog);
        QTest::keyClicks(control<QLineEdit>(dialog, d.queryBox), QStringLiteral("typed"));
        if (closeBox)
            QVERIFY(window->close());
        else
            control<QPushButton>(dialog, d.cancelButton)->click();
        // From here on "window" may point to a destroyed dialog, so it is used below only when
        // queryKept says the dialog is still loaded.
        flushDeletes();

        QCOMPARE(registry().find(dialog) != nullptr, queryKept);
        if (queryKept)
            QVERIFY(!window->isVisible());
        QCOMPARE(mainWin()->isVisible(), mainShown);
        QVERIFY(mainView()->navigated.isEmpty());

        // A dialog that was only hidden comes back with "typed" in its box; an unloaded one is
        // made anew with an empty box. The box is looked up again because the earlier one may have
        // been destroyed.
        registry().show(dialog);
        QCOMPARE(control<QLineEdit>(dialog, d.queryBox)->text(),
                 queryKept ? QStringLiteral("typed") : QString());
    }

    // Object names are unique only within a window: UserControl11 opens AltaVista on the panel but
    // is the search button inside frmAVS. That is why control() takes the window's name as well.
    void panelButtonsOpenTheirDialogs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Mail") << QStringLiteral("command14") << QStringLiteral("frmMS");
        QTest::newRow("Rambler") << QStringLiteral("command12") << QStringLiteral("frmRS");
        QTest::newRow("Yandex") << QStringLiteral("Command10") << QStringLiteral("frmYS");
        QTest::newRow("RedTram") << QStringLiteral("Command11") << QStringLiteral("frmRTS");
        QTest::newRow("Aport") << QStringLiteral("command21") << QStringLiteral("frmAS");
        QTest::newRow("Google") << QStringLiteral("command9") << QStringLiteral("Form2");
        QTest::newRow("AltaVista") << QStringLiteral("UserControl11") << QStringLiteral("frmAVS");
        QTest::newRow("Wikipedia") << QStringLiteral("UserControl12") << QStringLiteral("frmWPS");
    }

    void panelButtonsOpenTheirDialogs() {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        const QString panelName = QStringLiteral("SearchToolbar");
        Window* panel = registry().show(panelName);
        auto* b = control<QPushButton>(panelName, button);
        QVERIFY(b);
        b->click();
        Window* window = registry().find(dialog);
        QVERIFY(window && window->isVisible());
        // The Wikipedia button also hides the panel; the other seven leave it in place.
        QCOMPARE(panel->isVisible(), dialog != QStringLiteral("frmWPS"));

        // An open dialog is only brought forward, its query untouched.
        auto* query = window->findChild<QLineEdit*>();
        query->setText(QStringLiteral("kept"));
        registry().show(panelName);
        b->click();
        QCOMPARE(registry().find(dialog), window);
        QCOMPARE(query->text(), QStringLiteral("kept"));
    }

    void panelCaptionsAreNotCut() {
        Window* panel = registry().show(QStringLiteral("SearchToolbar"));
        const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
        // Without the count, a panel with no buttons would pass, as the loop would have nothing to
        // check.
        QCOMPARE(buttons.size(), 8);
        for (const QPushButton* button : buttons) {
            // A plain QPushButton cannot tell whether its caption fits, so the cast giving null is
            // a failure as well. The caption is the failure message, which names the button at
            // fault.
            const auto* wrapping = dynamic_cast<const WrappingButton*>(button);
            QVERIFY2(wrapping && wrapping->captionFits(), qPrintable(button->text()));
        }
        panel->close();
    }

    void wikipediaFromPanelLeavesDialogAndMainOpen() {
        // Shown beforehand so that the last checks can tell that neither the panel's button nor
        // the search hides it.
        showMainWindow();
        Window* panel = registry().show(QStringLiteral("SearchToolbar"));
        control<QPushButton>(QStringLiteral("SearchToolbar"), QStringLiteral("UserControl12"))
            ->click();
        QVERIFY(!panel->isVisible());

        auto* languages = control<QComboBox>(QStringLiteral("frmWPS"), QStringLiteral("Combo1"));
        QVERIFY(languages);
        QStringList entries;
        for (int i = 0; i < languages->count(); ++i)
            entries << languages->itemText(i);
        // Order and spelling both count, because the entry's text is the key from which the
        // language code is found. The Ukrainian entry, for one, is spelled with a Latin i.
        QCOMPARE(
            entries,
            QStringList(
                {QStringLiteral("Русский"), QStringLiteral("English"), QStringLiteral("Catala"),
                 QStringLiteral("Deutch"), QStringLiteral("Espanol"), QStringLiteral("Francais"),
                 QStringLiteral("Nederlands"), QStringLiteral("Norsk"), QStringLiteral("Japanese"),
                 QStringLiteral("Polski"), QStringLiteral("Portugues"), QStringLiteral("Romana"),
                 QStringLiteral("Turkce"), QStringLiteral("Украiнська"), QStringLiteral("Svenska"),
                 QStringLiteral("Suomi"), QStringLiteral("Volapuk"), QStringLiteral("Italiano")}));
        QCOMPARE(languages->currentText(), QStringLiteral("Русский"));

        // A language typed into the box and confirmed with Enter is used as it stands and
        // does not join the list.
        languages->setCurrentText(QString());
        QTest::keyClicks(languages, QStringLiteral("English"));
        QTest::keyClick(languages, Qt::Key_Return);
        QCOMPARE(languages->count(), 18);
        QTest::keyClicks(control<QLineEdit>(QStringLiteral("frmWPS"), QStringLiteral("Text1")),
                         QStringLiteral("Qt"));
        control<QPushButton>(QStringLiteral("frmWPS"), QStringLiteral("UserControl11"))->click();

        // "English" gives the code en in place of the initial ru. The list holds a single address,
        // so Enter in the language box confirmed the language without starting a search.
        QCOMPARE(mainView()->navigated,
                 QStringList{QStringLiteral("http://en.") + config::WikipediaDomain +
                             QStringLiteral("/wiki/Special:Search?search=Qt&go=Go")});
        QVERIFY(registry().find(QStringLiteral("frmWPS"))->isVisible());
        QVERIFY(mainWin()->isVisible());
        QVERIFY(!panel->isVisible());
    }

    // An editable QComboBox completes from its list by default and ignores case, so "Ital" could
    // grow into "Italiano" and "english" could turn into "English".
    void typedLanguageIsNotCompletedFromTheList_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("start of Italiano") << QStringLiteral("Ital");
        QTest::newRow("English in small letters") << QStringLiteral("english");
    }
    void typedLanguageIsNotCompletedFromTheList() {
        QFETCH(QString, typed);
        auto* dialog = registry().show(QStringLiteral("frmWPS"));
        auto* languages = dialog->findChild<QComboBox*>(QStringLiteral("Combo1"));
        languages->setEditText(QString());
        // Typed as a user does, into the focused box of the active window.
        QApplication::setActiveWindow(dialog);
        languages->setFocus();
        QTest::keyClicks(languages, typed);
        QCOMPARE(languages->currentText(), typed);
        // Enter is a second moment at which a combo box may replace the text with a matching
        // entry, so the text is compared again after it.
        QTest::keyClick(languages, Qt::Key_Return);
        QCOMPARE(languages->currentText(), typed);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("Text1")),
                         QStringLiteral("Qt"));
        dialog->findChild<QPushButton*>(QStringLiteral("UserControl11"))->click();
        // The address is made from the exact text.
        QCOMPARE(mainView()->navigated,
                 QStringList{search::wikipediaAddress(typed, QStringLiteral("Qt"))});
    }

    void closingPanelGivesMainWindowTheLeftEdge_data() {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }

    void closingPanelGivesMainWindowTheLeftEdge() {
        QFETCH(bool, maximised);
        Window* main = mainWin();
        main->show();
        // A left edge well away from 0, so that the later move to the screen's edge can be seen.
        main->move(200, 40);
        if (maximised)
            main->showMaximized();
        const QRect before = main->frameGeometry();

        Window* panel = registry().show(QStringLiteral("SearchToolbar"));
        QVERIFY(panel->windowFlags().testFlag(Qt::Tool));
        // Equal limits mean that the panel cannot be resized. The size expected below works out at
        // 114 by 192.
        QCOMPARE(panel->minimumSize(), panel->maximumSize());
        QCOMPARE(panel->size(), QSize(1710 / 15, 2880 / 15));
        QVERIFY(panel->close());
        flushDeletes();

        QVERIFY(!registry().find(QStringLiteral("SearchToolbar")));
        // A maximised window must keep its whole frame. A normal one goes from x = 200 to x = 0
        // and keeps its top edge, which is taken from the frame measured before the panel opened.
        if (maximised)
            QCOMPARE(main->frameGeometry(), before);
        else
            QCOMPARE(main->frameGeometry().topLeft(), QPoint(0, before.top()));
    }
};

// The tests create widgets, so this main() has to make a full QApplication.
QTEST_MAIN(SearchDialogsTest)
#include "tst_SearchDialogs.moc"
