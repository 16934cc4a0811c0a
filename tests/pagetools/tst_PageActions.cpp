/*
 * Drives the page tools (window opacity, text size, source and link lists, printing) against a
 * fake browser window and scripted dialogs. Each test gets its own environment, with the program's
 * window groups and the fake main window registered anew. A test first prepares what the user or
 * the page will answer, then calls the tool, and last reads the dialogs shown, the calls the view
 * recorded and the state of the windows in the registry. Closed windows are deleted later, so a
 * test that needs one gone has the pending deletions carried out itself.
 */
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "history/frmLib.h"
#include "nettools/NettoolsWindows.h"
#include "nettools/ftp/FrmFTP.h"
#include "nettools/webmail/frmemail.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/Frmhtml.h"
#include "pagetools/PageActions.h"
#include "pagetools/PageContentTools.h"
#include "pagetools/PageListWindow.h"
#include "pagetools/PagetoolsWindows.h"
#include "pagetools/TextSize.h"
#include "pagetools/WindowOpacity.h"
#include "search/SearchWindows.h"
#include "search/frmAVS.h"
#include "search/frmWPS.h"
#include "shell/ShellWindows.h"
#include "shell/TransparencyList.h"
#include "shell/frmAbout.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QAction>
#include <QTextEdit>
#include <QtTest>

using namespace velmora;
using namespace velmora::pagetools;
using namespace Qt::StringLiterals;

class PageActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> env;

    // The cast holds only because init() registers the fake window as the main window; with
    // another class registered it would be undefined behaviour.
    test::FakeWebView* view() const {
        return static_cast<test::FakeBrowserWindow*>(mainWindow())->webView();
    }

private Q_SLOTS:
    // Runs before each test and each data row, so dialogs and windows do not carry over.
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<test::TestEnvironment>();
        registerShellWindows(registry());
        registerSearchWindows(registry());
        registerPagetoolsWindows(registry());
        registerNettoolsWindows(registry());
        test::FakeBrowserWindow::registerAsMainWindow();
    }

    // Called after a failed test too, so its windows are gone before the next one begins.
    void cleanup() { env.reset(); }

    // Three answers in turn must reach every window of the list and none outside it.
    void opacityReachesEveryWindowOfTheList() {
        // Some windows are open already, the others are created hidden on the way.
        mainWindow()->show();
        registry().show<AddToolbar>();
        // Windows outside the list keep their full opacity.
        QList<QWidget*> outside = {
            registry().show<frmIMG>(),        registry().get<search::frmAVS>(),
            registry().get<search::frmWPS>(), registry().get<frmLib>(),
            registry().get<FrmFTP>(),         registry().get<frmemail>(),
            registry().get<frmAbout>()};

        // Each target carries a name and a function that gives its window.
        const QList<TransparencyTarget> targets = programTransparencyTargets();
        QStringList names;
        for (const TransparencyTarget& target : targets)
            names << target.name;
        // Compares names and order exactly, so a window added to the program's list must be added
        // here too.
        QCOMPARE(names,
                 (QStringList{u"Form1"_s, u"Form2"_s, u"Form3"_s, u"frmAS"_s, u"frmFavor"_s,
                              u"frmHREF"_s, u"Frmhtml"_s, u"frmMS"_s, u"frmPing"_s, u"frmRS"_s,
                              u"frmRTS"_s, u"frmUsers"_s, u"frmWhoIs"_s, u"frmYS"_s,
                              u"SearchToolbar"_s, u"StartToolbar"_s, u"UR"_s, u"AddToolbar"_s}));

        // Both ends of the range, then 128 last: the windows are left half transparent, so an
        // opaque Frmhtml at the end can only be a new one.
        for (const int opacity : {0, 255, 128}) {
            env->dialogs().answerInput(QString::number(opacity));
            // The platform is passed in, so the test does not depend on the one it runs on.
            MakeWindowsTransparent(targets, u"xcb"_s);
            for (const TransparencyTarget& target : targets) {
                QWidget* window = target.window();
                QVERIFY2(window, qPrintable(target.name));
                // One step is 1 / 255, about 0.0039, so the tolerance of 0.003 forgives rounding
                // but not a neighbouring value: 128 gives about 0.502.
                QVERIFY2(qAbs(window->windowOpacity() - opacity / 255.0) < 0.003,
                         qPrintable(target.name));
            }
            for (QWidget* window : outside)
                QCOMPARE(window->windowOpacity(), 1.0);
        }
        // One question for each pass and no message besides.
        QCOMPARE(env->dialogs().shown.size(), 3);
        QCOMPARE(env->dialogs().last().text, u"Введите степень прозрачности (0 до 255)"_s);
        QCOMPARE(env->dialogs().last().title, u"Velmora"_s);
        // Only the windows shown before are visible; the list created the others hidden.
        QVERIFY(!registry().find<Frmhtml>()->isVisible());

        // A window closed and created again is opaque.
        registry().find<Frmhtml>()->close();
        // No event loop runs here, so the deletion has to be carried out by hand; otherwise the
        // registry could still give the old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(registry().get<Frmhtml>()->windowOpacity(), 1.0);
    }

    // On both platforms the refusal comes before the question.
    void aDesktopWithoutTransparencySaysSoAndAsksNothing() {
        QWidget* main = mainWindow();
        for (const QString& platform : {u"wayland"_s, u"offscreen"_s}) {
            env->dialogs().shown.clear();
            // Left waiting on purpose: if the question were asked after all, 128 would be applied
            // and the opacity check below would fail.
            env->dialogs().answerInput(u"128"_s);
            MakeWindowsTransparent(programTransparencyTargets(), platform);
            QCOMPARE(env->dialogs().shown.size(), 1);
            QCOMPARE(env->dialogs().last().text,
                     u"Этот рабочий стол не умеет делать окна прозрачными."_s);
            QCOMPARE(env->dialogs().last().title, u"Velmora"_s);
            QCOMPARE(main->windowOpacity(), 1.0);
            // Drops the unused answer, so that the next pass does not begin with two.
            env->dialogs().inputAnswers.clear();
        }
    }

    // The last column tells whether a message is due: cancelling or leaving the field blank ends
    // quietly, anything else that is no whole number from 0 to 255 is explained.
    void wrongOpacityAnswersChangeNothing_data() {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("told");
        QTest::newRow("cancelled") << false << QString() << false;
        QTest::newRow("empty") << true << QString() << false;
        QTest::newRow("blank") << true << u"  "_s << false;
        QTest::newRow("text") << true << u"много"_s << true;
        QTest::newRow("fraction") << true << u"0.5"_s << true;
        QTest::newRow("negative") << true << u"-1"_s << true;
        // With -1 above, the nearest values outside the range.
        QTest::newRow("too large") << true << u"256"_s << true;
        // Too large for 32 bits, so it must be refused and not wrap round to some smaller number.
        QTest::newRow("huge") << true << u"99999999999"_s << true;
    }

    void wrongOpacityAnswersChangeNothing() {
        QFETCH(bool, accepted);
        QFETCH(QString, answer);
        QFETCH(bool, told);
        QWidget* main = mainWindow();
        // Put into the queue directly, because the cancelled row needs accepted to be false.
        env->dialogs().inputAnswers.enqueue({accepted, answer});
        MakeWindowsTransparent(programTransparencyTargets(), u"xcb"_s);
        QCOMPARE(main->windowOpacity(), 1.0);
        // Nothing was created on the way.
        QVERIFY(!registry().find<Frmhtml>());
        // Holds only the messages, not the question itself, so a quiet row expects 0 although the
        // user was asked.
        const auto messages = env->dialogs().messages();
        QCOMPARE(messages.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(messages[0].text, u"Введите число от 0 до 255"_s);
            QCOMPARE(messages[0].title, u"Velmora"_s);
        }
        // Spaces around a number are allowed: " 17 " gives 17.
        QCOMPARE(parseOpacity({true, u" 17 "_s}).opacity, quint8(17));
    }

    // Each of the four items must send its own size to the view and be the only one checked
    // afterwards.
    void textSizeItemsSendTheirSizeAndCheckAlone() {
        auto* panel = registry().get<AddToolbar>();
        TextSizeMenu* menu = panel->textSizeMenu();
        QCOMPARE(menu->objectName(), u"mnuSizer"_s);
        QCOMPARE(menu->title(), u"Размер"_s);
        QStringList captions;
        for (QAction* item : menu->mnuSize()) {
            captions << item->text();
            QVERIFY(!item->isChecked());
        }
        QCOMPARE(captions,
                 (QStringList{u"Очень маленький"_s, u"Маленький"_s, u"Средний"_s, u"Большой"_s}));
        for (int index = 1; index <= 4; ++index) {
            view()->calls.clear();
            menu->mnuSize()[index - 1]->trigger();
            // Items count from 1 and sizes from 0: the first item sends 0, the fourth 3.
            QCOMPARE(view()->calls, QStringList{u"ExecWB:19:0:%1"_s.arg(index - 1)});
            for (int other = 1; other <= 4; ++other)
                QCOMPARE(menu->mnuSize()[other - 1]->isChecked(), other == index);
        }
        // The main window's items give 0 to 4; without the panel loaded only the size changes.
        panel->close();
        // The panel must really be gone, since the next call is to work without it and, as checked
        // at the end, not create it again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view()->calls.clear();
        SetTextSize(NormalTextSize);
        QCOMPARE(view()->calls, QStringList{u"ExecWB:19:0:2"_s});
        QVERIFY(!registry().find<AddToolbar>());
    }

    // An empty answer and no answer at all are told apart: both leave empty windows, but only the
    // second brings a message.
    void toolsWithoutAPageShowEmptyWindows() {
        // A view that gives nothing back (no document element, an empty answer).
        view()->scriptAnswer = [](const QString&) { return QVariant(); };
        ShowPageSource();
        QCOMPARE(registry().find<Frmhtml>()->textBox()->toPlainText(), QString());
        ListPageLinks();
        ListPageImages();
        QVERIFY(registry().find<frmHREF>()->isVisible());
        QCOMPARE(registry().find<frmHREF>()->entries(), QStringList());
        QCOMPARE(registry().find<frmIMG>()->entries(), QStringList());
        QVERIFY(env->dialogs().shown.isEmpty());

        // A page that does not answer in time: empty windows, and the user is told.
        registry().find<frmHREF>()->setEntries({u"старая"_s});
        // An empty optional stands for a page that gave no answer in time, unlike the invalid
        // QVariant above, which is an answer without content.
        view()->scriptAnswer = [](const QString&) { return std::nullopt; };
        ListPageLinks();
        // The old entry is cleared as well, so links of an earlier page do not pass for those of
        // this one.
        QCOMPARE(registry().find<frmHREF>()->entries(), QStringList());
        QCOMPARE(env->dialogs().messages().size(), 1);
        QVERIFY(env->dialogs().last().text.startsWith(u"Страница не ответила"_s));
    }

    void printingGoesThroughTheDialog() {
        view()->url = u"http://127.0.0.1/page"_s;
        view()->title = u"Страница"_s;
        // No printer choice is set yet, which counts as cancelling the dialog.
        QVERIFY(!PrintPage()); // cancelled
        QVERIFY(!view()->calls.contains(u"Print"_s));
        env->dialogs().printerChoice = [](QPrinter&) { return true; };
        QVERIFY(PrintPage());
        QCOMPARE(view()->calls.count(u"Print"_s), 1);
        QVERIFY(env->dialogs().messages().isEmpty());
        // A print that fails is said.
        view()->printSucceeds = false;
        // Still true: the result tells that the user went ahead in the dialog, while the failure
        // is reported by the message alone.
        QVERIFY(PrintPage());
        QCOMPARE(env->dialogs().messages().size(), 1);
        QCOMPARE(env->dialogs().last().text, u"Не удалось напечатать страницу."_s);
    }
};

// The tests create real widgets, so they need the full application object.
QTEST_MAIN(PageActionsTest)
#include "tst_PageActions.moc"
