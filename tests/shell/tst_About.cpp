/*
 * Follows the about window from the first start of the program until the user answers it, after
 * which it no longer opens by itself. The answer is a single setting, which the tests read and
 * write directly as well as through FirstStart. Most of them start the program through the profile
 * chooser, then press the window's buttons or close it and look at the setting, at the addresses
 * each browser window visited and at what is visible. Settings and views belong to a test
 * environment that is made anew for each row.
 */
#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "shell/FirstStart.h"
#include "shell/Form1.h"
#include "shell/ShellWindows.h"
#include "shell/frmAbout.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace velmora;
using velmora::test::FakeWebView;
using velmora::test::TestEnvironment;

namespace {

// In builds with assertions a misspelt name stops here, instead of crashing later at the click.
QPushButton* button(QWidget* window, const QString& name) {
    auto* found = window->findChild<QPushButton*>(name);
    Q_ASSERT(found);
    return found;
}

// Neither cast is checked at run time, so pass only a browser window whose view is the fake one.
FakeWebView* viewOf(QWidget* browserWindow) {
    return static_cast<FakeWebView*>(static_cast<BrowserWindow*>(browserWindow)->webView());
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

    // The default text sets an absent setting apart from one stored as empty or "False".
    QString storedAnswer() {
        return env->settings().GetSetting(QStringLiteral("Velmora"), QStringLiteral("FirstStart"),
                                          QStringLiteral("(missing)"));
    }

    // Starts the program as a user does: the chooser, then profile 1.
    Form1* start() {
        // Clicking the chooser's first label is what opens the main window, so the result is
        // meaningful only after the click.
        Window* users = registry().show(QStringLiteral("frmUsers"));
        QTest::mouseClick(users->findChild<QLabel*>(QStringLiteral("Label1")), Qt::LeftButton);
        return static_cast<Form1*>(findMainWindow());
    }

    // Finds the new window by comparing the registry before and after the call. The same call may
    // also load the about window, so the cast to Form1 picks out the browser window. Returns null
    // if none was added.
    Form1* openSecondary(Form1* from) {
        const QList<Window*> before = registry().windows();
        from->openSecondaryWindow();
        for (Window* window : registry().windows())
            if (auto* browser = qobject_cast<Form1*>(window); browser && !before.contains(window))
                return browser;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { registerShellWindows(registry()); }
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<TestEnvironment>();
    }
    void cleanup() { env.reset(); }

    void answerIsReadAsATruthValue_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("answered");
        // A null string stands for "write no setting at all", which the test body tells from a
        // stored text with isNull().
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("False") << QStringLiteral("False") << false;
        QTest::newRow("other text") << QStringLiteral("да") << false;
    }
    void answerIsReadAsATruthValue() {
        QFETCH(QString, stored);
        QFETCH(bool, answered);
        if (!stored.isNull())
            env->settings().SaveSetting(QStringLiteral("Velmora"), QStringLiteral("FirstStart"),
                                        stored);
        QCOMPARE(FirstStart(env->settings()).answered(), answered);
        frmAbout::showUnlessAnswered();
        QCOMPARE(registry().find<frmAbout>() != nullptr, !answered);
        // Recording replaces whatever was stored: "true", "False" and "да" all end up as "True".
        FirstStart(env->settings()).recordAnswer();
        QCOMPARE(storedAnswer(), QStringLiteral("True"));
    }

    void firstRunShowsItUntilAnswered() {
        Form1* main = start();
        QVERIFY(main && main->isVisible());
        auto* about = registry().find<frmAbout>();
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("О программе"));
        QVERIFY(about->findChild<QLabel*>(QStringLiteral("Label1"))
                    ->text()
                    .contains(config::AboutMailAddress));
        // Over the main window, which was shown after it.
        QTRY_COMPARE(QApplication::activeWindow(), about);

        button(about, QStringLiteral("UserControl13"))->click();
        QVERIFY(!about->isVisible());
        QCOMPARE(storedAnswer(), QStringLiteral("True"));
        // Just the start address: this button answers without sending the main window anywhere.
        QCOMPARE(viewOf(main)->navigated, QStringList{config::DefaultStartAddress});

        openSecondary(main);
        QVERIFY(!about->isVisible());

        // The next run of the program.
        registry().destroyAll();
        // The environment is kept while the windows are destroyed, so the stored answer is still
        // there for the second start. The pointers main and about are no longer valid at this
        // point.
        start();
        QVERIFY(registry().find<frmAbout>() == nullptr);
    }

    // Closing is not an answer: the window is unloaded and the setting stays absent, so the next
    // browser window to load brings it up again.
    void closeBoxRecordsNothing() {
        Form1* main = start();
        auto* about = registry().find<frmAbout>();
        QVERIFY(about && about->isVisible());
        about->close();
        QVERIFY(registry().find<frmAbout>() == nullptr);
        QCOMPARE(storedAnswer(), QStringLiteral("(missing)"));

        openSecondary(main);
        about = registry().find<frmAbout>();
        QVERIFY(about && about->isVisible());
    }

    void buttonsAnswerAndSendTheMainWindow_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("address");
        QTest::newRow("web site") << QStringLiteral("UserControl11") << config::AboutWebSiteAddress;
        QTest::newRow("social page")
            << QStringLiteral("UserControl12") << config::AboutSocialPageAddress;
        // An empty address marks the button that only answers; the test then expects no visit and
        // a main window that stays hidden.
        QTest::newRow("nothing") << QStringLiteral("UserControl13") << QString();
    }
    void buttonsAnswerAndSendTheMainWindow() {
        QFETCH(QString, control);
        QFETCH(QString, address);
        // Opened by a secondary window's load while the main window is hidden.
        Form1* main = start();
        // start() has already opened the window. Closing it leaves the question unanswered, so
        // that the secondary window's load can open it again.
        registry().find<frmAbout>()->close();
        main->hide();
        Form1* second = openSecondary(main);
        QVERIFY(second);
        auto* about = registry().find<frmAbout>();
        QVERIFY(about && about->isVisible());

        button(about, control)->click();
        QVERIFY(!about->isVisible());
        QCOMPARE(storedAnswer(), QStringLiteral("True"));
        // Although the secondary window's load opened it, the address must go to the main window
        // and not to that one.
        QCOMPARE(viewOf(second)->navigated, QStringList());
        // The start address was visited at startup and comes first. The web site button makes the
        // list two long; "nothing" leaves it at one.
        QStringList mainAddresses{config::DefaultStartAddress};
        if (!address.isEmpty())
            mainAddresses << address;
        QCOMPARE(viewOf(main)->navigated, mainAddresses);
        QCOMPARE(main->isVisible(), !address.isEmpty());
    }

    void onDemandAfterTheFirstStartChangesNothingElse() {
        FirstStart(env->settings()).recordAnswer();
        env->settings().SaveSetting(QStringLiteral("general"), QStringLiteral("lastpages"),
                                    QStringLiteral("last.test"));
        // Comparing the whole file's bytes catches a key that was added, changed or moved, not
        // just a different answer. The unrelated setting written above gives the file something
        // else to lose.
        const QByteArray before = env->readFile(QStringLiteral("settings.ini"));
        auto* about = registry().show<frmAbout>();
        button(about, QStringLiteral("UserControl13"))->click();
        QCOMPARE(storedAnswer(), QStringLiteral("True"));
        QCOMPARE(env->readFile(QStringLiteral("settings.ini")), before);
    }
};

QTEST_MAIN(AboutTest)
#include "tst_About.moc"
