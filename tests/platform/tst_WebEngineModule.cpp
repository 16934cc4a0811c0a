#include "platform/WebEngineInterface.h"
#include "platform/WebEngineModule.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

// The web engine module is taken only from a build of the same interfaces.
class WebEngineModuleTest : public QObject {
    Q_OBJECT

    static QString fakes(const char* kind) {
        return QDir(QStringLiteral(VELMORA_FAKE_MODULES)).filePath(QString::fromLatin1(kind));
    }

private Q_SLOTS:
    void initTestCase() { test::failOnUnexpectedWarnings(); }

    void aModuleOfTheSameInterfacesMakesTheEngine() {
        const WebEngineLoad load = loadWebEngineModule({fakes("same")}, {});
        QCOMPARE(load.error, QString());
        QVERIFY(load.engine);
    }

    // The module's engine is never made: the fakes abort if it is.
    void aModuleOfOtherInterfacesIsRefusedNamingBothVersions_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("found");
        QTest::newRow("another build") << fakes("other") << QStringLiteral("0123456789abcdef");
        QTest::newRow("a build before versions") << fakes("old") << QString();
    }
    void aModuleOfOtherInterfacesIsRefusedNamingBothVersions() {
        QFETCH(QString, folder);
        QFETCH(QString, found);
        // The folder without a module is passed over for the next one.
        QTemporaryDir empty;
        const WebEngineLoad load = loadWebEngineModule({empty.path(), folder}, {});
        QVERIFY(!load.engine);
        QVERIFY2(load.error.contains(QDir(folder).filePath(WebEngineModuleFile)),
                 qPrintable(load.error));
        QVERIFY2(load.error.contains(QString::fromLatin1(WebEngineInterfaceVersion)),
                 qPrintable(load.error));
        QVERIFY2(load.error.contains(found.isEmpty() ? QStringLiteral("версии интерфейса в нём нет")
                                                     : found),
                 qPrintable(load.error));
    }

    void aFileThatIsNoLibraryIsRefused() {
        QTemporaryDir dir;
        QFile file(QDir(dir.path()).filePath(WebEngineModuleFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a library");
        file.close();
        const WebEngineLoad load = loadWebEngineModule({dir.path()}, {});
        QVERIFY(!load.engine);
        QVERIFY2(load.error.startsWith(QStringLiteral("Не удалось загрузить модуль")),
                 qPrintable(load.error));
    }
};

QTEST_GUILESS_MAIN(WebEngineModuleTest)
#include "tst_WebEngineModule.moc"
