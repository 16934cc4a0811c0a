#include "webengine/DownloadFailure.h"

#include <QWebEngineDownloadRequest>
#include <QtTest>

using namespace velmora;

// The words for a stopped page save, for every reason Chromium may give.
class DownloadFailureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reasons_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("access denied") << int(QWebEngineDownloadRequest::FileAccessDenied)
                                       << QStringLiteral("нет доступа к файлу или папке");
        QTest::newRow("disk full")
            << int(QWebEngineDownloadRequest::FileNoSpace) << QStringLiteral("на диске нет места");
        QTest::newRow("cancelled") << int(QWebEngineDownloadRequest::UserCanceled)
                                   << QStringLiteral("сохранение отменено");
        // Reported by Chromium, left out of Qt's list (its own text for them crashes).
        QTest::newRow("shutdown") << 41 << QStringLiteral("сохранение прервано");
        QTest::newRow("crash") << 50 << QStringLiteral("сохранение прервано");
        QTest::newRow("unknown") << 999 << QStringLiteral("сохранение прервано");
    }
    void reasons() {
        QFETCH(int, reason);
        QFETCH(QString, text);
        QCOMPARE(downloadFailureReason(reason), text);
    }
};

QTEST_GUILESS_MAIN(DownloadFailureTest)
#include "tst_DownloadFailure.moc"
