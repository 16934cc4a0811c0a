/*
 * Drives real windows through the window registry to check two toolbar panels: their size and
 * flags, what closing them does to the main window, and which windows the add-ons buttons open.
 * The windows are registered once in initTestCase, before a test asks the registry for one by
 * name. Tests that need a main window put a fake one behind mainWindow() and read geometry and
 * visibility straight from the window objects. The last test builds the panel without the
 * registry, to see its buttons before they have openers.
 */
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/PagetoolsWindows.h"
#include "shell/ShellWindows.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QPushButton>
#include <QtTest>

using namespace velmora;

class PanelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    // Runs before the first init(), so it has to turn on the warning check for itself; otherwise
    // warnings raised while the windows are registered would pass unnoticed.
    void initTestCase() {
        velmora::test::failOnUnexpectedWarnings();
        registerShellWindows(registry());
        registerPagetoolsWindows(registry());
    }

    // Two panels in two main window states give four rows. The sizes are integer divisions: 1590 /
    // 15 by 5685 / 15 is 106 by 379, and 1695 / 15 by 1950 / 15 is 113 by 130.
    void panelsAreToolWindowsThatUndockOnClose_data() {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("maximised");
        for (const bool maximised : {false, true}) {
            const char* state = maximised ? "maximised" : "normal";
            QTest::addRow("AddToolbar, %s", state)
                << QStringLiteral("AddToolbar") << QStringLiteral("Панель дополнений")
                << QSize(1590 / 15, 5685 / 15) << false << maximised;
            QTest::addRow("StartToolbar, %s", state)
                << QStringLiteral("StartToolbar") << QStringLiteral("панель запуска")
                << QSize(1695 / 15, 1950 / 15) << true << maximised;
        }
    }

    void panelsAreToolWindowsThatUndockOnClose() {
        QFETCH(QString, panel);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(bool, fixed);
        QFETCH(bool, maximised);
        test::TestEnvironment env;
        test::FakeBrowserWindow::registerAsMainWindow();
        Window* main = mainWindow();
        main->show();
        // Puts the window at (200, 40), away from the left edge, so that the move to x = 0 checked
        // at the end can be told from no move at all.
        main->move(3000 / 15, 600 / 15);
        if (maximised)
            main->showMaximized();
        // Taken after the move and the maximising but before the panel appears, since both later
        // comparisons are against the geometry the main window had without a panel.
        const QRect before = main->frameGeometry();

        Window* window = registry().show(panel);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->size(), size);
        QVERIFY(window->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // A window whose minimum and maximum size are equal cannot be resized, so this holds
        // exactly for the rows marked fixed.
        QCOMPARE(window->minimumSize() == window->maximumSize(), fixed);

        // Hiding leaves the main window where it is; closing gives it the left edge back.
        registry().hide(panel);
        QCOMPARE(main->frameGeometry(), before);
        registry().show(panel);
        QVERIFY(window->close());
        // Deferred deletions normally wait for the event loop, which does not run here. Delivering
        // them by hand lets the lookup below see the registry as it is once the closed panel is
        // gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!registry().find(panel));
        if (maximised)
            QCOMPARE(main->frameGeometry(), before);
        else
            QCOMPARE(main->frameGeometry().topLeft(), QPoint(0, before.top()));
    }

    // panelStays and mainStays say what is still visible after the click. Form3 and frmAbout hide
    // the panel, frmWhoIs hides the main window, and the other rows leave both showing.
    void addOnsButtonsOpenTheirWindows_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("panelStays");
        QTest::addColumn<bool>("mainStays");
        QTest::newRow("Настройки")
            << QStringLiteral("UserControl12") << QStringLiteral("Form3") << false << true;
        QTest::newRow("Пинг") << QStringLiteral("Command15") << QStringLiteral("frmPing") << true
                              << true;
        QTest::newRow("Журнал") << QStringLiteral("UserControl11") << QStringLiteral("frmLib")
                                << true << true;
        QTest::newRow("Emailer") << QStringLiteral("UserControl111") << QStringLiteral("frmemail")
                                 << true << true;
        QTest::newRow("О программе")
            << QStringLiteral("UserControl114") << QStringLiteral("frmAbout") << false << true;
        QTest::newRow("WhoIS") << QStringLiteral("UserControl113") << QStringLiteral("frmWhoIs")
                               << true << false;
        QTest::newRow("FTP клиент")
            << QStringLiteral("UserControl110") << QStringLiteral("FrmFTP") << true << true;
    }

    void addOnsButtonsOpenTheirWindows() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(bool, panelStays);
        QFETCH(bool, mainStays);
        test::TestEnvironment env;
        test::FakeBrowserWindow::registerAsMainWindow();
        Window* main = mainWindow();
        main->show();
        Window* panel = registry().show<pagetools::AddToolbar>();
        auto* control = panel->findChild<QPushButton*>(button);
        QVERIFY(control);
        QVERIFY(control->isEnabled());

        // Twice: the second click brings the open window forward instead of a second one.
        for (int round = 0; round < 2; ++round) {
            // The first click may have hidden the main window or the panel, so both are shown
            // again before each round. The control pointer is reused as well, which requires that
            // the panel is only hidden between rounds and not rebuilt.
            main->show();
            registry().show(panel->objectName());
            QTest::mouseClick(control, Qt::LeftButton);
            Window* opened = registry().find(window);
            QVERIFY(opened);
            QVERIFY(opened->isVisible());
            QCOMPARE(panel->isVisible(), panelStays);
            QCOMPARE(main->isVisible(), mainStays);
        }
        // A button that reported a problem in a message instead of just opening its window would
        // leave an entry here.
        QVERIFY(env.dialogs().shown.isEmpty());
    }

    // The wider button works out as x = -8, y = 176, 113 wide and 41 high, so its last column is
    // 104, still within the 106 pixels of the panel. QRect::bottom() is the last row inside the
    // rectangle, which is why the height check is a strict "less than": in a panel 379 high, row
    // 378 still fits.
    void addOnsPanelLayout() {
        test::TestEnvironment env;
        Window* panel = registry().show<pagetools::AddToolbar>();
        const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 15);
        // The one wider button reaches past the panel's left edge.
        QCOMPARE(panel->findChild<QPushButton*>(QStringLiteral("UserControl17"))->geometry(),
                 QRect(-120 / 15, 2640 / 15, 1695 / 15, 615 / 15));
        // Every button sits inside the panel's height.
        for (QPushButton* button : buttons)
            QVERIFY2(button->geometry().bottom() < panel->height(),
                     qPrintable(button->objectName()));
    }

    void windowsOfOtherFoldersWaitForTheShellToSayHowToOpenThem() {
        test::TestEnvironment env;
        using enum pagetools::AddToolbar::OtherWindow;
        // About has to stay last: the loop shows the panel again before each click, and the check
        // after the loop relies on the final click having hidden it.
        const std::pair<const char*, pagetools::AddToolbar::OtherWindow> buttons[] = {
            {"UserControl113", WhoIs}, {"Command15", Ping},         {"UserControl11", Journal},
            {"UserControl110", Ftp},   {"UserControl111", Webmail}, {"UserControl114", About}};
        pagetools::AddToolbar panel; // outside the registry: no shell has hooked it
        for (const auto& [name, window] : buttons) {
            auto* button = panel.findChild<QPushButton*>(QString::fromLatin1(name));
            QVERIFY2(!button->isEnabled(), name);
            int opened = 0;
            // The opener holds a reference to a counter that lives for one pass of the loop, so it
            // is replaced by an empty one before the pass ends. Setting it is also what enables
            // the button, which the checks on either side show.
            panel.setOpener(window, [&opened] { ++opened; });
            QVERIFY2(button->isEnabled(), name);
            panel.show();
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(opened, 1);
            panel.setOpener(window, {});
        }
        QVERIFY(!panel.isVisible()); // "О программе" hides the panel
    }
};

QTEST_MAIN(PanelsTest)
#include "tst_Panels.moc"
