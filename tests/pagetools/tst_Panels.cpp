#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "pagetools/PagetoolsWindows.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QtTest>

using namespace velmora;

class PanelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void initTestCase() {
        velmora::test::failOnUnexpectedWarnings();
        registerPagetoolsWindows(registry());
    }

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
        main->move(3000 / 15, 600 / 15);
        if (maximised)
            main->showMaximized();
        const QRect before = main->frameGeometry();

        Window* window = registry().show(panel);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->size(), size);
        QVERIFY(window->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->minimumSize() == window->maximumSize(), fixed);

        // Hiding leaves the main window where it is; closing gives it the left edge back.
        registry().hide(panel);
        QCOMPARE(main->frameGeometry(), before);
        registry().show(panel);
        QVERIFY(window->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!registry().find(panel));
        if (maximised)
            QCOMPARE(main->frameGeometry(), before);
        else
            QCOMPARE(main->frameGeometry().topLeft(), QPoint(0, before.top()));
    }
};

QTEST_MAIN(PanelsTest)
#include "tst_Panels.moc"
