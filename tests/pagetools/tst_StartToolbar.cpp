/*
 * Tests a toolbar panel whose buttons each start the program stored for them in the settings. A
 * typical test saves paths, shows the panel through the registry, clicks buttons by object name,
 * then checks what the launcher recorded and which dialogs appeared. Order matters: the panel
 * takes its paths when it loads, so they have to be saved before show(). Two tests put a real
 * ProcessLauncher into the services and judge by a marker file or a warning message instead.
 */
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "pagetools/StartToolbar.h"
#include "platform/ProcessLauncher.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"
#include "support/Warnings.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;
using velmora::pagetools::StartToolbar;

namespace {

// On an unknown name QVERIFY2 records the failure and returns from this helper, so a null button
// is not clicked.
void click(QWidget* panel, const QString& name) {
    auto* button = panel->findChild<QPushButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Delivers pending deferred deletions at once instead of leaving them to an event loop, so that
// the next show() loads a new panel.
void closePanel(QWidget* panel) {
    QVERIFY(panel->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The helpers dereference env, so they work only between init() and cleanup(); data functions run
// outside that span.
class StartToolbarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> env;

    void savePath(const QString& key, const QString& path) {
        env->settings().SaveSetting(u"Pathes"_s, key, path);
    }

    // A small program that records its start in a file beside it.
    QString writeProgram(const QString& name, const QString& marker) {
        const QString path = env->file(name);
        // The marker path is quoted because it may contain spaces, as "icq started" does.
        env->writeFile(name, "#!/bin/sh\necho started > \"" + env->file(marker).toUtf8() + "\"\n");
        // Execute permission lets the script be launched; read permission is needed too, because
        // the shell opens it.
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    // Runs before every data row as well, so each row begins with a new environment.
    void init() {
        test::failOnUnexpectedWarnings();
        env = std::make_unique<test::TestEnvironment>();
        test::FakeBrowserWindow::registerAsMainWindow();
    }
    void cleanup() { env.reset(); }

    void eachButtonStartsItsOwnProgram_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Odigo") << u"command20"_s << u"Odigo"_s << u"Odigo запуск"_s;
        QTest::newRow("ICQ") << u"Command17"_s << u"ICQ"_s << u"ICQ запуск"_s;
        QTest::newRow("M-agent") << u"command18"_s << u"mAgent"_s << u"M-agent запуск"_s;
        QTest::newRow("Miranda") << u"command19"_s << u"Miranda"_s << u"Miranda запуск"_s;
    }

    void eachButtonStartsItsOwnProgram() {
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QString, caption);
        // All four paths are stored and differ, so a button tied to the wrong key shows up:
        // Command17 has to start exactly "/opt/ICQ" and nothing else.
        for (const QString& other : {u"ICQ"_s, u"Odigo"_s, u"Miranda"_s, u"mAgent"_s})
            savePath(other, u"/opt/"_s + other);
        StartToolbar* panel = registry().show<StartToolbar>();
        QCOMPARE(panel->findChild<QPushButton*>(button)->text(), caption);
        click(panel, button);
        QCOMPARE(env->launcher().started, QStringList{u"/opt/"_s + key});
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    void nothingStoredStartsNothing() {
        StartToolbar* panel = registry().show<StartToolbar>();
        for (const QString& button :
             {u"command20"_s, u"Command17"_s, u"command18"_s, u"command19"_s})
            click(panel, button);
        QCOMPARE(env->launcher().started, QStringList());
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    // A panel keeps the paths it loaded, through later saves and through hiding; only a newly
    // loaded one sees the changes.
    void pathsAreReadOnlyWhenThePanelLoads() {
        savePath(u"ICQ"_s, u"/opt/icq/old"_s);
        StartToolbar* panel = registry().show<StartToolbar>();
        savePath(u"ICQ"_s, u"/opt/icq/new"_s);
        savePath(u"Miranda"_s, u"/opt/miranda"_s);
        click(panel, u"Command17"_s);
        click(panel, u"command19"_s); // still "no" for this panel
        // One entry after two clicks: the ICQ click used the old path and the Miranda click
        // started nothing.
        QCOMPARE(env->launcher().started, QStringList{u"/opt/icq/old"_s});

        // Hidden it keeps its paths; closed and loaded again it reads the new ones.
        registry().hide<StartToolbar>();
        // The hidden panel is driven through its handler, without a mouse click.
        registry().get<StartToolbar>()->Command17_Click();
        QCOMPARE(env->launcher().started.size(), 2);
        QCOMPARE(env->launcher().started.last(), u"/opt/icq/old"_s);
        registry().show<StartToolbar>();
        closePanel(panel);
        // The pointer is taken again, since closePanel() may have destroyed the earlier panel.
        panel = registry().show<StartToolbar>();
        click(panel, u"Command17"_s);
        click(panel, u"command19"_s);
        QCOMPARE(env->launcher().started, QStringList({u"/opt/icq/old"_s, u"/opt/icq/old"_s,
                                                       u"/opt/icq/new"_s, u"/opt/miranda"_s}));
    }

    void aRealProgramIsStartedWithoutWaiting() {
        services().launcher = std::make_shared<ProcessLauncher>();
        // A space in the path: the path is the program, not a command line.
        const QString program = writeProgram(u"my icq"_s, u"icq started"_s);
        savePath(u"ICQ"_s, program);
        StartToolbar* panel = registry().show<StartToolbar>();
        click(panel, u"Command17"_s);
        // The program runs as a separate process, so its marker file is polled for rather than
        // expected right after the click.
        QVERIFY(test::waitUntil([&] { return QFileInfo::exists(env->file(u"icq started"_s)); }));
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    void aPathThatCannotBeStartedIsNamedInAMessage_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("no such file") << u"/nonexistent/velmora/icq"_s;
        QTest::newRow("not executable") << u"plain.txt"_s;
        QTest::newRow("a folder") << u"."_s;
        QTest::newRow("empty") << QString();
    }

    void aPathThatCannotBeStartedIsNamedInAMessage() {
        QFETCH(QString, path);
        services().launcher = std::make_shared<ProcessLauncher>();
        if (path == u"plain.txt"_s) {
            // Unlike writeProgram(), this adds no execute permission.
            env->writeFile(path, "not a program\n");
            path = env->file(path);
        } else if (path == u"."_s) {
            path = env->folder();
        }
        savePath(u"Odigo"_s, path);
        click(registry().show<StartToolbar>(), u"command20"_s);
        const QList<test::ScriptedDialogs::Shown> messages = env->dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, u"Velmora"_s);
        // The message has to quote the path exactly as stored, between « and ».
        QVERIFY2(messages[0].text.contains(u"«"_s + path + u"»"_s), qPrintable(messages[0].text));
        QCOMPARE(messages[0].buttons, DialogButtons::Ok);
        QCOMPARE(messages[0].icon, DialogIcon::Warning);
    }
};

QTEST_MAIN(StartToolbarTest)
#include "tst_StartToolbar.moc"
