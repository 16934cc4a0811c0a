#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "history/JournalFile.h"
#include "history/frmLib.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QComboBox>
#include <QPushButton>
#include <QStringEncoder>
#include <QtTest>

using namespace velmora;
using velmora::test::FakeBrowserWindow;
using velmora::test::FakeWebView;
using velmora::test::TestEnvironment;

class JournalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

    static QStringList listed(frmLib* window) {
        auto* box = window->findChild<QComboBox*>(QStringLiteral("cboHref"));
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines << box->itemText(i);
        return lines;
    }
    static void press(QWidget* window, const char* name) {
        window->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    FakeWebView* mainView() { return static_cast<FakeWebView*>(mainWindow()->webView()); }

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<TestEnvironment>();
        FakeBrowserWindow::registerAsMainWindow();
    }
    void cleanup() { env.reset(); }

    void listsTheJournalInOrderUnderItsInitialText() {
        for (const char* line : {"http://a.test/", "http://b.test/", "http://a.test/"})
            QVERIFY(appendJournalLine(QString::fromLatin1(line)));
        auto* journal = registry().show<frmLib>();
        QCOMPARE(journal->windowTitle(), QStringLiteral("Журнал"));
        QCOMPARE(listed(journal),
                 QStringList({QStringLiteral("http://a.test/"), QStringLiteral("http://b.test/"),
                              QStringLiteral("http://a.test/")}));
        QCOMPARE(journal->findChild<QComboBox*>(QStringLiteral("cboHref"))->currentText(),
                 QStringLiteral("Ссылки"));
    }

    void goTakesWhatWasTypedNotALongerJournalLine() {
        QVERIFY(appendJournalLine(QStringLiteral("http://ya.ru/search?text=old")));
        auto* journal = registry().show<frmLib>();
        auto* box = journal->findChild<QComboBox*>(QStringLiteral("cboHref"));
        box->setEditText(QString());
        // Typed as a user does, into the focused box of the active window.
        QApplication::setActiveWindow(journal);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("http://ya.ru"));
        QCOMPARE(box->currentText(), QStringLiteral("http://ya.ru"));
        press(journal, "UserControl11");
        QCOMPARE(mainView()->navigated, QStringList{QStringLiteral("http://ya.ru")});
    }

    void missingJournalLeavesTheListEmpty() {
        QCOMPARE(listed(registry().show<frmLib>()), QStringList());
    }

    void clearLeavesExactlyOneEmptyLineThenNewerOnes() {
        appendJournalLine(QStringLiteral("http://old.test/"));
        auto* journal = registry().show<frmLib>();
        press(journal, "UserControl12");
        QCOMPARE(listed(journal), QStringList());
        QCOMPARE(journal->findChild<QComboBox*>(QStringLiteral("cboHref"))->currentText(),
                 QString());
        QCOMPARE(env->readFile(QStringLiteral("RaVod.vtl")), QByteArray("\r\n"));
        appendJournalLine(QStringLiteral("http://new.test/"));
        QCOMPARE(env->readFile(QStringLiteral("RaVod.vtl")),
                 QByteArray("\r\nhttp://new.test/\r\n"));
        journal->close();
        QCOMPARE(listed(registry().show<frmLib>()),
                 QStringList({QString(), QStringLiteral("http://new.test/")}));
    }

    void loadsOnceUntilClosed() {
        appendJournalLine(QStringLiteral("http://first.test/"));
        auto* journal = registry().show<frmLib>();
        press(journal, "UserControl13"); // "Вернуться": hidden, not unloaded
        QVERIFY(!journal->isVisible());
        QVERIFY(mainWindow()->isVisible());
        appendJournalLine(QStringLiteral("http://second.test/"));
        QCOMPARE(registry().show<frmLib>(), journal);
        QCOMPARE(listed(journal), QStringList{QStringLiteral("http://first.test/")});
        journal->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(listed(registry().show<frmLib>()),
                 QStringList({QStringLiteral("http://first.test/"),
                              QStringLiteral("http://second.test/")}));
    }

    void goSendsTheMainWindowToTheChosenLine() {
        appendJournalLine(QStringLiteral("http://a.test/"));
        appendJournalLine(QStringLiteral("http://b.test/"));
        auto* journal = registry().show<frmLib>();
        journal->findChild<QComboBox*>(QStringLiteral("cboHref"))->setCurrentIndex(1);
        press(journal, "UserControl11");
        QCOMPARE(mainView()->navigated, QStringList{QStringLiteral("http://b.test/")});
        QVERIFY(mainWindow()->isVisible());
        QVERIFY(!journal->isVisible());
    }

    void journalOfTheWindowsProgramUnderAnotherSpelling() {
        QStringEncoder cp1251("windows-1251");
        env->writeFile(QStringLiteral("ravod.vtl"),
                       QByteArray(cp1251.encode(QStringLiteral("http://сайт.рф/"))) + "\r\n");
        appendJournalLine(QStringLiteral("http://новый.рф/"));
        QVERIFY(!QFile::exists(env->file(QStringLiteral("RaVod.vtl"))));
        QCOMPARE(*readJournal(), QStringList({QStringLiteral("http://сайт.рф/"),
                                              QStringLiteral("http://новый.рф/")}));
        clearJournal();
        QCOMPARE(env->readFile(QStringLiteral("ravod.vtl")), QByteArray("\r\n"));
    }
};

QTEST_MAIN(JournalTest)
#include "tst_Journal.moc"
