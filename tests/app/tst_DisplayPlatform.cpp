#include "app/DisplayPlatform.h"

#include <QtTest>

using velmora::chooseDisplayPlatform;

class DisplayPlatformTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void platformFromTheSession_data() {
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<bool>("notice");
        QTest::newRow("X11") << QByteArray() << QByteArray(":0") << QByteArray()
                             << QByteArray("xcb") << false;
        QTest::newRow("Wayland with XWayland")
            << QByteArray() << QByteArray(":0") << QByteArray("wayland-0")
            << QByteArray("xcb;wayland") << false;
        QTest::newRow("Wayland alone")
            << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray() << true;
        QTest::newRow("the user's choice stands")
            << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0") << QByteArray()
            << false;
        QTest::newRow("no display at all")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray() << false;
    }

    void platformFromTheSession() {
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, chosen);
        QFETCH(bool, notice);
        const velmora::DisplayChoice choice =
            chooseDisplayPlatform(qpaPlatform, display, waylandDisplay);
        QCOMPARE(choice.platform, chosen);
        QCOMPARE(!choice.notice.isEmpty(), notice);
    }

    void whatEachPlatformCanDo() {
        using velmora::platformPlacesWindows;
        using velmora::platformSetsWindowOpacity;
        QVERIFY(platformPlacesWindows(QStringLiteral("xcb")));
        QVERIFY(platformSetsWindowOpacity(QStringLiteral("xcb")));
        for (const QString& wayland : {QStringLiteral("wayland"), QStringLiteral("wayland-egl")}) {
            QVERIFY(!platformPlacesWindows(wayland));
            QVERIFY(!platformSetsWindowOpacity(wayland));
        }
        QVERIFY(!platformSetsWindowOpacity(QStringLiteral("offscreen")));
    }
};

QTEST_GUILESS_MAIN(DisplayPlatformTest)
#include "tst_DisplayPlatform.moc"
