/*
 * Checks the ad blocking window against a real ContentFilterService that works on temporary
 * folders and an in-memory settings table. For each test, init() writes a small list file, starts
 * the service, waits for its engine and only then publishes it through services(), where the
 * window and the tests reach it. The tests operate the window's controls by object name and
 * compare the result in three places: the widgets, the state of the service, and what was stored
 * in settings or on disk.
 */
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "contentfilter/ContentFilterService.h"
#include "pagetools/frmContentFilter.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"
#include "support/Warnings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace velmora;
using velmora::contentfilter::ContentFilterService;
using velmora::pagetools::frmContentFilter;

// The window "Блокировка рекламы" over a content filter of its own: what it shows of the lists
// and the page on screen, and what its controls change.
class frmContentFilterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> env;
    // Stands in for the stored settings and belongs to the test object, so its contents outlast a
    // single test: the service made by the next init() reads what the previous test wrote.
    QHash<QString, QString> settings;

    // Searches the whole widget tree below the window. A wrong name or type stops at the assertion
    // in builds with assertions on; elsewhere the caller receives null.
    template <class T> static T* child(QWidget* window, const char* name) {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(found);
        return found;
    }

private Q_SLOTS:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    void init() {
        test::failOnUnexpectedWarnings();
        env = std::make_unique<test::TestEnvironment>();
        test::FakeBrowserWindow::registerAsMainWindow();
        registry().registerWindow<frmContentFilter>();
        QDir().mkpath(env->file(QStringLiteral("debian/easylist")));
        // One header line and three rules; the rule count of "3" expected in the list view comes
        // from here, so adding a rule means changing that check too.
        env->writeFile(QStringLiteral("debian/easylist/easylist.txt"),
                       "[Adblock Plus 2.0]\n/ads/banners/\n/banner_ads/\n##.ad--728x90\n");
        ContentFilterService::Setup setup;
        setup.dataFolder = env->file(QStringLiteral("contentfilter"));
        setup.cacheFolder = env->file(QStringLiteral("cache"));
        setup.systemFolders = {env->file(QStringLiteral("debian"))};
        setup.version = QStringLiteral("test");
        // The second argument is the fallback: a key that was never written gives back the default
        // the service passed in.
        setup.readSetting = [this](const QString& key, const QString& value) {
            return settings.value(key, value);
        };
        setup.writeSetting = [this](const QString& key, const QString& value) {
            settings.insert(key, value);
        };
        auto service = std::make_shared<ContentFilterService>(std::move(setup));
        // The spy has to be connected before start(), otherwise a signal sent early would be
        // missed and the wait below would run until it times out.
        QSignalSpy built(service.get(), &ContentFilterService::engineChanged);
        service->start();
        QVERIFY(test::waitUntil([&] { return !built.isEmpty(); }));
        services().contentFilter = service;
    }
    void cleanup() {
        env.reset();
        services().contentFilter.reset();
    }

    void showsTheListsAndThePageOnScreen() {
        // The cast is valid because init() registered the fake browser window as the main window.
        // The address is set before the filter window opens, so the window finds this page when it
        // is first shown.
        auto* view = static_cast<test::FakeWebView*>(mainWindow()->webView());
        view->url = QStringLiteral("http://www.news.example/today");
        auto* window = registry().show<frmContentFilter>();
        QCOMPARE(window->windowTitle(), QStringLiteral("Блокировка рекламы"));
        auto* lists = child<QTreeWidget>(window, "lstLists");
        QCOMPARE(lists->topLevelItemCount(), 1);
        QCOMPARE(lists->topLevelItem(0)->text(0), QStringLiteral("EasyList"));
        QCOMPARE(lists->topLevelItem(0)->text(1), QStringLiteral("3"));
        QVERIFY(child<QCheckBox>(window, "chkEnabled")->isChecked());

        auto* label = child<QLabel>(window, "lblBlocked");
        QCOMPARE(label->text(), pagetools::blockedCountText(0));
        // Two of the three blocked requests belong to the page on screen and one to another site,
        // so the label must read 2 and not 3. The same label is read again without reopening the
        // window, which shows that it follows the state while open.
        const auto state = services().contentFilter->state();
        state->noteBlocked("http://www.news.example/today");
        state->noteBlocked("http://www.news.example/today");
        state->noteBlocked("http://elsewhere.example/");
        QCOMPARE(label->text(), pagetools::blockedCountText(2));

        auto* site = child<QCheckBox>(window, "chkAllowSite");
        QVERIFY(site->text().contains(QStringLiteral("www.news.example")));
        QVERIFY(!site->isChecked());
        site->click();
        QVERIFY(state->siteAllowed("news.example"));
        QCOMPARE(settings.value(QStringLiteral("AllowedSites")), QStringLiteral("news.example"));

        child<QCheckBox>(window, "chkEnabled")->click();
        QVERIFY(!state->enabled());
        QCOMPARE(settings.value(QStringLiteral("Enabled")), QStringLiteral("False"));
    }

    // Goes through the controls in order: a refused address must leave the single list from init()
    // alone, an added one makes two, removing it returns to one, and the user's own rules are
    // saved last.
    void addsAListRefusesABadAddressAndSavesMyRules() {
        auto* window = registry().show<frmContentFilter>();
        auto* address = child<QComboBox>(window, "cboAddress");
        // The offered lists, by name and address.
        QCOMPARE(address->count(), 3);
        QVERIFY(address->itemText(2).startsWith(QStringLiteral("RU AdList")));
        address->setEditText(QStringLiteral("not an address"));
        child<QPushButton>(window, "cmdAdd")->click();
        QVERIFY(child<QLabel>(window, "lblStatus")->text().contains(QStringLiteral("не адрес")));
        QCOMPARE(services().contentFilter->lists().size(), 1);

        // A list added by address shows at once, with what its first fetch gave.
        address->setEditText(QStringLiteral("http://127.0.0.1:9/list.txt"));
        child<QPushButton>(window, "cmdAdd")->click();
        auto* lists = child<QTreeWidget>(window, "lstLists");
        QCOMPARE(lists->topLevelItemCount(), 2);
        // The fetch runs in the background. Its outcome is left open: once updating ends, the
        // status column only has to hold some text other than the one for work in progress.
        QVERIFY(test::waitUntil([&] { return !services().contentFilter->updating(); }));
        QVERIFY(!lists->topLevelItem(1)->text(4).isEmpty());
        QVERIFY(lists->topLevelItem(1)->text(4) != QStringLiteral("в работе"));
        // Row 0 is the list from init(), so the added one is row 1. It is made current first
        // because the remove button is given no other hint of which list is meant.
        lists->setCurrentItem(lists->topLevelItem(1));
        child<QPushButton>(window, "cmdRemove")->click();
        QCOMPARE(lists->topLevelItemCount(), 1);

        child<QPlainTextEdit>(window, "txtMyRules")->setPlainText(QStringLiteral("/reklama/"));
        child<QPushButton>(window, "cmdSaveRules")->click();
        QCOMPARE(services().contentFilter->userRules(), QStringLiteral("/reklama/"));
        // Read straight after the click with no wait, so the file must be written by the time the
        // click returns.
        QCOMPARE(env->readFile(QStringLiteral("contentfilter/my-rules.txt")),
                 QByteArray("/reklama/"));
    }
};

QTEST_MAIN(frmContentFilterTest)
#include "tst_frmContentFilter.moc"
