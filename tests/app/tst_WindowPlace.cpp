/*
 * Checks the placing of windows in two steps: the bare arithmetic of placeInside over a fixed
 * area, then a real Window on the primary screen. The table needs no screen and pins the numbers;
 * the live test takes its area from the screen it runs on and checks when the correction is
 * applied.
 */
#include "app/Window.h"
#include "support/Warnings.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

using namespace velmora;

// Windows open inside the screen's available area, whatever place they were given.
class tst_WindowPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void placeInside_data() {
        QTest::addColumn<QRect>("client");
        // Margins go left, top, right, bottom. Both rectangles leave them out, so they have to fit
        // between the client and the area's edge.
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("placed");
        // Available: 0,0 1280x770 (a panel of 30 at the bottom of 1280x800).
        QTest::newRow("inside stays")
            << QRect(100, 100, 400, 300) << QMargins(4, 24, 4, 4) << QRect(100, 100, 400, 300);
        // 770 - 300 = 470; the size is kept and only the position changes.
        QTest::newRow("past the bottom edge")
            << QRect(200, 600, 400, 300) << QMargins() << QRect(200, 470, 400, 300);
        // 1280 - 4 - 400 = 876: the frame's right margin has to fit too.
        QTest::newRow("past the right edge, frame counted")
            << QRect(1000, 100, 400, 300) << QMargins(4, 24, 4, 4) << QRect(876, 100, 400, 300);
        QTest::newRow("above and left of the area, frame counted")
            << QRect(-50, 0, 400, 300) << QMargins(4, 24, 4, 4) << QRect(4, 24, 400, 300);
        // The height is cut to 770 - 20 = 750, which keeps the title bar in view.
        QTest::newRow("taller than the area")
            << QRect(0, 0, 1000, 900) << QMargins(0, 20, 0, 0) << QRect(0, 20, 1000, 750);
    }
    void placeInside() {
        QFETCH(QRect, client);
        QFETCH(QMargins, frame);
        QFETCH(QRect, placed);
        QCOMPARE(velmora::placeInside(client, frame, QRect(0, 0, 1280, 770)), placed);
    }

    void windowIsMovedInsideAtItsFirstShowingOnly() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        auto* window = new Window;
        window->setGeometry(available.right() - 100, available.bottom() - 50, 300, 200);
        window->show();
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2").arg(window->x()).arg(window->y())));
        QCOMPARE(window->size(), QSize(300, 200));
        // Put out of the way later by the program or the user: left there.
        window->hide();
        // Some 290 of the 300 pixels lie past the right edge, so a second correction would show as
        // a changed geometry.
        const QRect aside(available.right() - 10, available.top() + 10, 300, 200);
        window->setGeometry(aside);
        window->show();
        QCOMPARE(window->geometry(), aside);
        window->close();
    }
};

QTEST_MAIN(tst_WindowPlace)
#include "tst_WindowPlace.moc"
