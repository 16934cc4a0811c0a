/*
 * Checks how a numeric interrupt reason is turned into a DownloadFailure and into its Russian
 * text. One data-driven test pins chosen numbers to an expected pair, some of them outside Qt's
 * enum. Another walks the whole enum through its meta-object, so a reason that a different Qt adds
 * without a mapping fails the run. Both call the two mapping functions directly, with no page or
 * profile involved.
 */
#include "webengine/DownloadFailure.h"

#include <QMetaEnum>
#include <QWebEngineDownloadRequest>
#include <QtTest>

using namespace velmora;

Q_DECLARE_METATYPE(velmora::DownloadFailure)

// What a stopped download or page save is put down to, for every reason Chromium may give.
class DownloadFailureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reasons_data() {
        using R = QWebEngineDownloadRequest;
        // The reason travels as an int, not as Qt's enum, because some rows use numbers that have
        // no enumerator.
        QTest::addColumn<int>("reason");
        QTest::addColumn<DownloadFailure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("access denied") << int(R::FileAccessDenied) << DownloadFailure::AccessDenied
                                       << QStringLiteral("нет доступа к файлу или папке");
        QTest::newRow("disk full") << int(R::FileNoSpace) << DownloadFailure::NoSpace
                                   << QStringLiteral("на диске нет места");
        QTest::newRow("timeout") << int(R::NetworkTimeout) << DownloadFailure::Network
                                 << QStringLiteral("ошибка сети");
        QTest::newRow("cancelled") << int(R::UserCanceled) << DownloadFailure::Cancelled
                                   << QStringLiteral("сохранение отменено");
        // Reported by Chromium, left out of Qt's list (its own text for them crashes).
        QTest::newRow("no resume")
            << 31 << DownloadFailure::Server << QStringLiteral("сервер не отдал страницу");
        QTest::newRow("short") << 38 << DownloadFailure::ServerGone
                               << QStringLiteral("ошибка сети");
        QTest::newRow("shutdown") << 41 << DownloadFailure::Shutdown
                                  << QStringLiteral("сохранение прервано");
        QTest::newRow("crash") << 50 << DownloadFailure::Shutdown
                               << QStringLiteral("сохранение прервано");
        // A number outside the mapping must fall back to Other and still get a text, here the same
        // one as Shutdown.
        QTest::newRow("unknown") << 999 << DownloadFailure::Other
                                 << QStringLiteral("сохранение прервано");
    }
    void reasons() {
        QFETCH(int, reason);
        QFETCH(DownloadFailure, failure);
        QFETCH(QString, text);
        QCOMPARE(downloadFailureOf(reason), failure);
        QCOMPARE(downloadFailureReason(reason), text);
    }

    // Every reason of Qt's list has its place, and the texts follow the failures.
    void everyReasonOfQtsListIsMapped() {
        const QMetaEnum reasons =
            QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>();
        QHash<DownloadFailure, QString> texts;
        for (int i = 0; i < reasons.keyCount(); ++i) {
            const int reason = reasons.value(i);
            const DownloadFailure failure = downloadFailureOf(reason);
            // Other is the fallback, so reaching it means the enumerator has no mapping; its name
            // goes into the failure message.
            QVERIFY2(failure != DownloadFailure::Other, reasons.key(i));
            // This holds in both directions: NoReason must give None, and a real reason must not.
            QCOMPARE(failure == DownloadFailure::None,
                     reason == QWebEngineDownloadRequest::NoReason);
            const QString text = downloadFailureReason(reason);
            // For a failure not met before, value() returns its default, the current text, and the
            // check passes. A later reason with the same failure must then repeat the stored text.
            QCOMPARE(texts.value(failure, text), text);
            texts.insert(failure, text);
        }
    }
};

QTEST_GUILESS_MAIN(DownloadFailureTest)
#include "tst_DownloadFailure.moc"
