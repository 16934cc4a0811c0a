#include "app/ScratchFolder.h"
#include "app/SettingsStore.h"
#include "support/ScratchMount.h"
#include "support/StderrCapture.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;

class SettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString ini() const { return dir.filePath(QStringLiteral("velmora.ini")); }

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        QFile::remove(ini());
    }

    void missingKeysAndSectionsGiveTheDefault() {
        SettingsStore store(ini());
        QCOMPARE(
            store.GetSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"), QStringLiteral("no")),
            QStringLiteral("no"));
        store.SaveSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"), QStringLiteral("x"));
        QCOMPARE(store.GetSetting(QStringLiteral("Pathes"), QStringLiteral("Odigo"),
                                  QStringLiteral("no")),
                 QStringLiteral("no"));
        QCOMPARE(store.GetSetting(QStringLiteral("Users"), QStringLiteral("ICQ"), QString()),
                 QString());
        QVERIFY(!store.GetBool(QStringLiteral("Velmora"), QStringLiteral("FirstStart"), false));
        QVERIFY(store.GetBool(QStringLiteral("Velmora"), QStringLiteral("FirstStart"), true));
    }

    void valuesComeBackAsTheyWereWritten_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("equals signs") << QStringLiteral("http://a.test/?q=1&r=2");
        QTest::newRow("Cyrillic") << QStringLiteral("Иван Петров");
        QTest::newRow("semicolon and quotes") << QStringLiteral("a;b \"c\" 'd'");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Program Files\\ICQ\\icq.exe");
        QTest::newRow("spaces around") << QStringLiteral("  padded  ");
        QTest::newRow("empty") << QString();
    }
    void valuesComeBackAsTheyWereWritten() {
        QFETCH(QString, value);
        SettingsStore(ini()).SaveSetting(QStringLiteral("Users"), QStringLiteral("user1name"),
                                         value);
        // Read by a store of its own, as the next start of the program does.
        QCOMPARE(SettingsStore(ini()).GetSetting(QStringLiteral("Users"),
                                                 QStringLiteral("user1name"),
                                                 QStringLiteral("missing")),
                 value);
    }

    void generalSectionReadsFromFilesWrittenByHand_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("[general]") << QByteArray("[general]\r\nlastpages=http://last.test/\r\n"
                                                 "[Users]\r\nuser1name=Ivan\r\n");
        QTest::newRow("[General]")
            << QByteArray("[Users]\nuser1name=Ivan\n\n[General]\nlastpages=http://last.test/\n");
        QTest::newRow("[%General]") << QByteArray("[%General]\nlastpages=http://last.test/\n"
                                                  "[Users]\nuser1name=Ivan\n");
    }
    void generalSectionReadsFromFilesWrittenByHand() {
        QFETCH(QByteArray, text);
        QFile file(ini());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        SettingsStore store(ini());
        QCOMPARE(store.GetSetting(QStringLiteral("general"), QStringLiteral("lastpages"),
                                  QStringLiteral("default")),
                 QStringLiteral("http://last.test/"));
        QCOMPARE(store.GetSetting(QStringLiteral("Users"), QStringLiteral("user1name"), QString()),
                 QStringLiteral("Ivan"));
    }

    void generalSectionWrittenByTheStoreReadsBackBesideTheOthers() {
        SettingsStore(ini()).SaveSetting(QStringLiteral("general"), QStringLiteral("lastpages"),
                                         QStringLiteral("http://mine.test/"));
        SettingsStore(ini()).SaveSetting(QStringLiteral("Velmora"), QStringLiteral("FirstStart"),
                                         QStringLiteral("True"));
        const SettingsStore store(ini());
        QCOMPARE(
            store.GetSetting(QStringLiteral("general"), QStringLiteral("lastpages"), QString()),
            QStringLiteral("http://mine.test/"));
        QVERIFY(store.GetBool(QStringLiteral("Velmora"), QStringLiteral("FirstStart"), false));
        QFile file(ini());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("[Velmora]"), text.constData());
        QVERIFY2(text.contains("lastpages=http://mine.test/"), text.constData());
    }

    void truthValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("False") << QStringLiteral("False") << false;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("other") << QStringLiteral("yes") << false;
    }
    void truthValues() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        SettingsStore store(ini());
        store.SaveSetting(QStringLiteral("Velmora"), QStringLiteral("FirstStart"), text);
        QCOMPARE(store.GetBool(QStringLiteral("Velmora"), QStringLiteral("FirstStart"), !expected),
                 expected);
    }

    void fullDiskKeepsTheOldFileAndTheNewValuesInMemory() {
        test::ScratchMount disk(64 * 1024);
        if (!disk.failure().isEmpty())
            QSKIP(qPrintable(disk.failure()));
        const QString path = disk.file(QStringLiteral("velmora.ini"));
        SettingsStore store(path);
        // A file of many blocks, more than what will be left free.
        for (int i = 0; i < 200; ++i)
            store.SaveSetting(QStringLiteral("Pathes"), QStringLiteral("key%1").arg(i),
                              QStringLiteral("/usr/share/velmora/some/longer/path/%1").arg(i));
        QVERIFY(store.flush());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray old = file.readAll();
        file.close();
        QVERIFY(old.size() > 8192);
        QVERIFY(disk.fill());

        test::StderrCapture stderrText;
        store.SaveSetting(QStringLiteral("Users"), QStringLiteral("user2start"),
                          QStringLiteral("http://two.test/"));
        QVERIFY(!store.flush());
        store.SaveSetting(QStringLiteral("Users"), QStringLiteral("user3start"),
                          QStringLiteral("http://three.test/"));
        QVERIFY(!store.flush());
        const QByteArray told = stderrText.text();
        QCOMPARE(told.count('\n'), 1); // once, not at every write
        QVERIFY2(told.contains(path.toUtf8()) && told.contains("No space left on device"),
                 told.constData());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        file.close();
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral(".filler"), QStringLiteral("velmora.ini")}));
        QCOMPARE(store.GetSetting(QStringLiteral("Users"), QStringLiteral("user2start"), {}),
                 QStringLiteral("http://two.test/"));

        // With room again, the next write takes the values kept in memory along.
        QVERIFY(disk.freeSpace());
        store.SaveSetting(QStringLiteral("Velmora"), QStringLiteral("FirstStart"),
                          QStringLiteral("True"));
        QVERIFY(store.flush());
        const SettingsStore reread(path);
        QCOMPARE(reread.GetSetting(QStringLiteral("Users"), QStringLiteral("user2start"), {}),
                 QStringLiteral("http://two.test/"));
        QCOMPARE(reread.GetSetting(QStringLiteral("Users"), QStringLiteral("user3start"), {}),
                 QStringLiteral("http://three.test/"));
        QCOMPARE(reread.GetSetting(QStringLiteral("Pathes"), QStringLiteral("key199"), {}),
                 QStringLiteral("/usr/share/velmora/some/longer/path/199"));
        QVERIFY(reread.GetBool(QStringLiteral("Velmora"), QStringLiteral("FirstStart"), false));
    }

    // The changes of one turn of the event loop go to the file together, when the turn ends;
    // a store that ends writes what it still holds.
    void changesOfOneTurnAreWrittenOnce() {
        SettingsStore store(ini());
        for (int i = 0; i < 5; ++i)
            store.SaveSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"), QString::number(i));
        QVERIFY(!QFile::exists(ini()));
        QCOMPARE(store.GetSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"), {}),
                 QStringLiteral("4"));
        QTRY_VERIFY(QFile::exists(ini()));
        QCOMPARE(
            SettingsStore(ini()).GetSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"), {}),
            QStringLiteral("4"));
        {
            SettingsStore ending(ini());
            ending.SaveSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"),
                               QStringLiteral("last"));
        }
        QCOMPARE(
            SettingsStore(ini()).GetSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"), {}),
            QStringLiteral("last"));
    }

    // A program killed while it writes leaves its working copy; the next start removes it,
    // and nothing of a program still running or of the runtime folder.
    void killedWriteLeavesNothingAfterTheNextStart() {
        QTemporaryDir temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const auto restore = qScopeGuard([&] {
            if (oldTemp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTemp);
        });
        const QString path = ini();
        const pid_t writer = ::fork();
        if (writer == 0) {
            SettingsStore store(path);
            for (int i = 0;; ++i) {
                store.SaveSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"),
                                  QString::number(i));
                store.flush();
            }
        }
        QVERIFY(writer > 0);
        const QDir folder(temp.path());
        QTRY_VERIFY(
            !folder.entryList({QStringLiteral("velmora-settings-*")}, QDir::Dirs).isEmpty());
        ::kill(writer, SIGKILL);
        QCOMPARE(::waitpid(writer, nullptr, 0), writer);
        QVERIFY(folder.mkdir(QStringLiteral("velmora-runtime-%1").arg(::geteuid())));
        SettingsStore running(folder.filePath(QStringLiteral("other.ini")));
        running.SaveSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"), QStringLiteral("x"));
        QVERIFY(running.flush());

        QCOMPARE(removeStaleScratchFolders(), 1);
        const QStringList left = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 2);
        QVERIFY(left.contains(QStringLiteral("velmora-runtime-%1").arg(::geteuid())));
        QVERIFY2(left.filter(QStringLiteral("velmora-settings-%1-").arg(::getpid())).size() == 1,
                 qPrintable(left.join(u' ')));
    }

    void storeOfTheProgramLivesUnderTheConfigFolderNamedAfterTheExecutable() {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString name = SettingsStore::applicationName();
        QCOMPARE(name, QStringLiteral("app_tst_SettingsStore"));
        SettingsStore().SaveSetting(QStringLiteral("Connect"), QStringLiteral("cname"),
                                    QStringLiteral("dial-up"));
        const QString expected = config.path() + u'/' + name + u'/' + name + QStringLiteral(".ini");
        QVERIFY2(QFile::exists(expected), qPrintable(expected));
        QCOMPARE(SettingsStore(expected).GetSetting(QStringLiteral("Connect"),
                                                    QStringLiteral("cname"), QString()),
                 QStringLiteral("dial-up"));
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_MAIN(SettingsStoreTest)
#include "tst_SettingsStore.moc"
