#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "downloads/frmDownloads.h"
#include "history/HistoryWindows.h"
#include "pagetools/StartToolbar.h"
#include "search/LastEngine.h"
#include "shell/FirstStart.h"
#include "shell/Form1.h"
#include "shell/ShellWindows.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStringEncoder>
#include <QtTest>

using namespace velmora;
using velmora::test::FakeWebView;
using velmora::test::TestEnvironment;

namespace {

// A window that notes whether the program's end asked it to write its files.
class KeepsFiles final : public Window {
public:
    bool saved = false;
    void saveBeforeEnd() override { saved = true; }
};

QPushButton* button(QWidget* window, const char* name) {
    auto* found = window->findChild<QPushButton*>(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

FakeWebView* viewOf(BrowserWindow* window) {
    return static_cast<FakeWebView*>(window->webView());
}

} // namespace

class BrowserShellTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

    Window* chooser() { return registry().get(QStringLiteral("frmUsers")); }
    QString label(int n) {
        return chooser()->findChild<QLabel*>(QStringLiteral("Label%1").arg(n))->text();
    }

private Q_SLOTS:
    void initTestCase() {
        velmora::test::failOnUnexpectedWarnings();
        registerShellWindows(registry());
        registerHistoryWindows(registry());
        registry().registerWindow(QStringLiteral("KeepsFiles"),
                                  [] { return std::make_unique<KeepsFiles>(); });
    }

    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<TestEnvironment>();
        FirstStart(env->settings()).recordAnswer(); // the About window is tested on its own
    }
    void cleanup() { env.reset(); }

    void chooserOnEmptyStoreOpensDefaultAddress_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("Label1") << QStringLiteral("Label1");
        QTest::newRow("Label3") << QStringLiteral("Label3");
        QTest::newRow("Отмена") << QStringLiteral("UserControl12");
        QTest::newRow("last page") << QStringLiteral("UserControl13");
    }

    void chooserOnEmptyStoreOpensDefaultAddress() {
        QFETCH(QString, control);
        Window* users = registry().show(QStringLiteral("frmUsers"));
        QCOMPARE(users->windowTitle(), QStringLiteral("Velmora Выбор пользователя"));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(label(n), QStringLiteral("не задано"));
        QCOMPARE(button(users, "UserControl11")->text(), QStringLiteral("Зарегистрироваться"));
        QCOMPARE(button(users, "UserControl12")->text(), QStringLiteral("Отмена"));
        QCOMPARE(button(users, "UserControl13")->text(),
                 QStringLiteral("Зайти на последнюю страницу"));
        if (auto* target = users->findChild<QPushButton*>(control))
            target->click();
        else
            QTest::mouseClick(users->findChild<QLabel*>(control), Qt::LeftButton);
        BrowserWindow* main = findMainWindow();
        QVERIFY(main && main->isVisible());
        QCOMPARE(main->windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(viewOf(main)->navigated, QStringList{config::DefaultStartAddress});
        QVERIFY(!users->isVisible());
    }

    void lastPageComesFromTheStore() {
        env->settings().SaveSetting(QStringLiteral("general"), QStringLiteral("lastpages"),
                                    QStringLiteral("last.test"));
        button(registry().show(QStringLiteral("frmUsers")), "UserControl13")->click();
        QCOMPARE(viewOf(mainWindow())->navigated, QStringList{QStringLiteral("last.test")});
    }

    void registrationIntoSlotTwoShowsAtOnce() {
        Window* users = registry().show(QStringLiteral("frmUsers"));
        button(users, "UserControl11")->click();
        Window* ur = registry().find(QStringLiteral("UR"));
        QVERIFY(ur && ur->isVisible() && !users->isVisible());
        QCOMPARE(ur->windowTitle(), QStringLiteral("Регистрация пользователя"));
        ur->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("Иван"));
        ur->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("ivan.test"));
        QCOMPARE(button(ur, "UserControl12")->text(),
                 QStringLiteral("Зарегистрировать под номером 2"));
        button(ur, "UserControl12")->click();

        QVERIFY(users->isVisible() && !ur->isVisible());
        QCOMPARE(label(1), QStringLiteral("не задано"));
        QCOMPARE(label(2), QStringLiteral("Иван"));
        QCOMPARE(label(3), QStringLiteral("не задано"));
        QCOMPARE(env->settings().GetSetting(QStringLiteral("Users"), QStringLiteral("user2start"),
                                            QString()),
                 QStringLiteral("ivan.test"));
        QVERIFY(env->settings().GetSetting(QStringLiteral("Users"), QStringLiteral("user1name"),
                                           QStringLiteral("none")) == QStringLiteral("none"));
        QTest::mouseClick(users->findChild<QLabel*>(QStringLiteral("Label2")), Qt::LeftButton);
        QCOMPARE(viewOf(mainWindow())->navigated, QStringList{QStringLiteral("ivan.test")});

        // Shown again in this run, the registration window still holds the texts typed.
        QCOMPARE(registry()
                     .show(QStringLiteral("UR"))
                     ->findChild<QLineEdit*>(QStringLiteral("Text1"))
                     ->text(),
                 QStringLiteral("Иван"));
    }

    void closingRegistrationBringsTheChooserBack() {
        Window* users = registry().show(QStringLiteral("frmUsers"));
        button(users, "UserControl11")->click();
        Window* ur = registry().find(QStringLiteral("UR"));
        QVERIFY(ur->close() == false);
        QVERIFY(users->isVisible());
        QVERIFY(!ur->isVisible());
        QCOMPARE(registry().find(QStringLiteral("UR")), ur);
    }

    void closingChooserBeforeAnyChoiceEndsTheProgram() {
        auto* keeper = static_cast<KeepsFiles*>(registry().get(QStringLiteral("KeepsFiles")));
        registry().show(QStringLiteral("frmUsers"))->close();
        QVERIFY(keeper->saved);
    }

    void closingAFurtherWindowClosesItAloneTheMainWindowEverything() {
        auto* keeper = static_cast<KeepsFiles*>(registry().show(QStringLiteral("KeepsFiles")));
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        main->openSecondaryWindow();
        main->openSecondaryWindow();
        QList<Window*> windows = registry().windows();
        QCOMPARE(windows.size(), 4);
        // By its close box, and by Ctrl+W, which does nothing on the main window.
        QPointer<Window> second = windows[2];
        second->close();
        QVERIFY(!keeper->saved);
        QVERIFY(main->isVisible() && windows[3]->isVisible());
        QPointer<Window> third = windows[3];
        third->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(third));
        QTest::keyClick(third, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!third || !third->isVisible());
        QVERIFY(!keeper->saved);
        QTest::keyClick(main, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(main->isVisible());
        // A page's window.close() in a further window, answered Yes, closes only it.
        main->openSecondaryWindow();
        auto* fourth = static_cast<Form1*>(registry().windows().last());
        env->dialogs().messageAnswers.enqueue(DialogAnswer::Yes);
        viewOf(fourth)->raiseWindowClosing();
        QVERIFY(!keeper->saved);
        QVERIFY(main->isVisible());
        main->close();
        QVERIFY(keeper->saved);
        QVERIFY(!keeper->isVisible());
    }

    void browserKeys_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("call");
        const auto row = [](const char* name, QKeySequence key, const char* call) {
            QTest::newRow(name) << key << QString::fromLatin1(call);
        };
        row("F5", QKeySequence(Qt::Key_F5), "Refresh");
        row("Ctrl+R", QKeySequence(Qt::CTRL | Qt::Key_R), "Refresh");
        row("Ctrl+F5", QKeySequence(Qt::CTRL | Qt::Key_F5), "RefreshBypassingCache");
        row("Ctrl+Shift+R", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
            "RefreshBypassingCache");
        row("Alt+Left", QKeySequence(Qt::ALT | Qt::Key_Left), "GoBack");
        row("Alt+Right", QKeySequence(Qt::ALT | Qt::Key_Right), "GoForward");
        row("Alt+Home", QKeySequence(Qt::ALT | Qt::Key_Home), "GoHome");
        row("Ctrl+plus", QKeySequence(Qt::CTRL | Qt::Key_Plus), "Zoom:1");
        row("Ctrl+=", QKeySequence(Qt::CTRL | Qt::Key_Equal), "Zoom:1");
        row("Ctrl+minus", QKeySequence(Qt::CTRL | Qt::Key_Minus), "Zoom:-1");
        row("Ctrl+0", QKeySequence(Qt::CTRL | Qt::Key_0), "Zoom:0");
        row("Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S), "ExecWB:4:0");
    }

    void browserKeys() {
        QFETCH(QKeySequence, key);
        QFETCH(QString, call);
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        QVERIFY(QTest::qWaitForWindowActive(main));
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        // With the focus in the address box and in the page.
        for (QWidget* focus :
             {static_cast<QWidget*>(address), static_cast<QWidget*>(main->webView())}) {
            viewOf(main)->calls.clear();
            focus->setFocus();
            address->setEditText(QStringLiteral("typed"));
            QTest::keySequence(main, key);
            QCOMPARE(viewOf(main)->calls, QStringList{call});
            QCOMPARE(address->currentText(), QStringLiteral("typed"));
        }
    }

    void aCommandsButtonMenuItemAndKeysAreOneAction() {
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        QVERIFY(QTest::qWaitForWindowActive(main));
        FakeWebView* view = viewOf(main);
        // A button and its keys.
        auto* back = main->findChild<QAction*>(QStringLiteral("command2"));
        QPushButton* backButton = button(main, "command2");
        back->setEnabled(false);
        QVERIFY(!backButton->isEnabled());
        view->calls.clear();
        QTest::keySequence(main, QKeySequence(Qt::ALT | Qt::Key_Left));
        QTest::mouseClick(backButton, Qt::LeftButton);
        QCOMPARE(view->calls, QStringList());
        back->setEnabled(true);
        QVERIFY(backButton->isEnabled());
        QTest::keySequence(main, QKeySequence(Qt::ALT | Qt::Key_Left));
        QTest::mouseClick(backButton, Qt::LeftButton);
        QCOMPARE(view->calls, QStringList({QStringLiteral("GoBack"), QStringLiteral("GoBack")}));
        // A menu item and its key.
        auto* downloads = main->findChild<QAction*>(QStringLiteral("mnuDownloads"));
        QVERIFY(main->addonsMenu()->actions().contains(downloads));
        downloads->setEnabled(false);
        QTest::keySequence(main, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
        QVERIFY(registry().find<frmDownloads>() == nullptr);
        downloads->setEnabled(true);
        QTest::keySequence(main, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
        QVERIFY(registry().find<frmDownloads>()->isVisible());
        // No key of the window lives in a second object beside its command's action.
        QVERIFY(main->findChildren<QShortcut*>().isEmpty());
        QHash<QKeySequence, QString> owners;
        for (const QAction* action : main->findChildren<QAction*>())
            for (const QKeySequence& key : action->shortcuts()) {
                QVERIFY2(!owners.contains(key), qPrintable(key.toString()));
                owners.insert(key, action->objectName());
            }
    }

    void addressKeysSelectTheAddress() {
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        QVERIFY(QTest::qWaitForWindowActive(main));
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        for (const QKeySequence& key :
             {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::ALT | Qt::Key_D),
              QKeySequence(Qt::Key_F6)}) {
            main->webView()->setFocus();
            address->lineEdit()->deselect();
            QTest::keySequence(main, key);
            QVERIFY(address->hasFocus());
            QCOMPARE(address->lineEdit()->selectedText(), config::DefaultStartAddress);
        }
    }

    void phrasesAreSearchedWithTheEngineUsedLast() {
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        address->setEditText(QStringLiteral("кошки и собаки"));
        button(main, "command1")->click();
        QCOMPARE(viewOf(main)->navigated.last(),
                 search::resultsAddress(search::Engine::Google, QStringLiteral("кошки и собаки")));
        search::noteEngineUsed(env->settings(), search::Engine::Yandex);
        address->setEditText(QStringLiteral("рыжие кошки"));
        button(main, "command1")->click();
        QCOMPARE(viewOf(main)->navigated.last(),
                 search::resultsAddress(search::Engine::Yandex, QStringLiteral("рыжие кошки")));
        // A single word is an address for the web view to complete: a host of the local
        // network, a bare IP address.
        for (const QString& word :
             {QStringLiteral("router"), QStringLiteral("::1"), QStringLiteral("2001:db8::1")}) {
            address->setEditText(word);
            QTest::keyClick(address, Qt::Key_Return);
            QCOMPARE(viewOf(main)->navigated.last(), word);
        }
        // A dropped text that is no address is searched; a dropped link is gone to.
        const auto drop = [&](const QMimeData& data) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(address->lineEdit(), &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(address->lineEdit(), &dropped);
        };
        QMimeData text;
        text.setText(QStringLiteral("рыжие собаки"));
        drop(text);
        QCOMPARE(viewOf(main)->navigated.last(),
                 search::resultsAddress(search::Engine::Yandex, QStringLiteral("рыжие собаки")));
        QMimeData link;
        link.setUrls({QUrl(QStringLiteral("http://dropped.test/a"))});
        drop(link);
        QCOMPARE(viewOf(main)->navigated.last(), QStringLiteral("http://dropped.test/a"));
        QCOMPARE(address->currentText(), QStringLiteral("http://dropped.test/a"));
    }

    void pageFullScreenAndF11() {
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        QVERIFY(QTest::qWaitForWindowActive(main));
        const QRect before = main->geometry();
        auto* notice = main->findChild<QLabel*>(QStringLiteral("FullScreenNotice"));
        Q_EMIT viewOf(main)->FullScreenRequested(true);
        QVERIFY(main->isFullScreen());
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(),
                 QStringLiteral("Нажмите Esc, чтобы выйти из полноэкранного режима"));
        QTRY_COMPARE(main->webView()->geometry(), main->rect());
        // Esc leaves the page's full screen, and the window its own.
        QTest::keyClick(main, Qt::Key_Escape);
        QVERIFY(viewOf(main)->calls.contains(QStringLiteral("ExitFullScreen")));
        QVERIFY(!viewOf(main)->calls.contains(QStringLiteral("GoBack")));
        QTRY_VERIFY(!main->isFullScreen());
        QTRY_COMPARE(main->geometry(), before);
        // F11 toggles the window's own full screen, laid out by the resize rule over the
        // whole screen; F11 or Esc gives the page back the place it had. Esc then goes back
        // again once out of it.
        const QRect page = main->webView()->geometry();
        const QRect screen = main->screen()->geometry();
        const QRect pageOverTheScreen =
            twips::rect(360, 1560, twips::fromPixels(screen.width()) - 355,
                        twips::fromPixels(screen.height()) - 1590);
        for (const Qt::Key leave : {Qt::Key_F11, Qt::Key_Escape}) {
            QTest::keyClick(main, Qt::Key_F11);
            QTRY_VERIFY(main->isFullScreen());
            QTRY_COMPARE(main->geometry(), screen);
            QTRY_COMPARE(main->webView()->geometry(), pageOverTheScreen);
            QTest::keyClick(main, leave);
            QTRY_VERIFY(!main->isFullScreen());
            QTRY_COMPARE(main->geometry(), before);
            QTRY_COMPARE(main->webView()->geometry(), page);
        }
        QTest::keyClick(main->findChild<QComboBox*>(QStringLiteral("CboAdress")), Qt::Key_Escape);
        QCOMPARE(viewOf(main)->calls.last(), QStringLiteral("GoBack"));
    }

    void pageAsksForWindowsAndPrinting() {
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        Q_EMIT viewOf(main)->OpenInNewWindow(QStringLiteral("http://wanted.test/"));
        auto* second = static_cast<Form1*>(registry().windows().last());
        QVERIFY(second != main);
        QCOMPARE(second->windowTitle(), QStringLiteral("Velmora окно №2"));
        QCOMPARE(viewOf(second)->navigated, QStringList{QStringLiteral("http://wanted.test/")});
        // A refused pop-up: a click on the notice opens it.
        viewOf(main)->raiseNewWindow(QStringLiteral("http://popup.test/"));
        QTest::mouseClick(main->findChild<QLabel*>(QStringLiteral("Label2")), Qt::LeftButton);
        QCOMPARE(viewOf(static_cast<Form1*>(registry().windows().last()))->navigated,
                 QStringList{QStringLiteral("http://popup.test/")});
        // window.print() and Ctrl+P: the print dialog for that window's page.
        viewOf(second)->url = QStringLiteral("http://wanted.test/");
        Q_EMIT viewOf(second)->PrintRequested();
        QCOMPARE(env->dialogs().shown.size(), 1);
        QCOMPARE(env->dialogs().last().kind, velmora::test::ScriptedDialogs::Shown::Kind::Print);
        second->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(second));
        QTest::keyClick(second, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(env->dialogs().shown.size(), 2);
        QCOMPARE(env->dialogs().last().kind, velmora::test::ScriptedDialogs::Shown::Kind::Print);
        QCOMPARE(viewOf(main)->calls, QStringList());
        // Ctrl+N: a further window, as "Новая страница".
        const qsizetype before = registry().windows().size();
        QTest::keyClick(second, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(registry().windows().size(), before + 1);
    }

    void backAndForwardOnFreshWindowLogOneLine_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("back") << QStringLiteral("command2")
                              << QByteArray("12-21-2026 form:main:browser:command:button:back:"
                                            "error:number:-2147467259<desc:");
        QTest::newRow("forward") << QStringLiteral("command3")
                                 << QByteArray("12-21-2026 form:main:browser:command:button:"
                                               "forward:error:number:-2147467259<desc:");
    }

    void backAndForwardOnFreshWindowLogOneLine() {
        QFETCH(QString, control);
        QFETCH(QByteArray, line);
        BrowserWindow* main = mainWindow();
        FakeWebView* view = viewOf(main);
        main->findChild<QPushButton*>(control)->click();
        const QString description = control == u"command2"
                                        ? QStringLiteral("нет предыдущей страницы")
                                        : QStringLiteral("нет следующей страницы");
        QCOMPARE(env->readFile(QStringLiteral("log.vlf")), line + description.toUtf8() + "\r\n");
        QCOMPARE(view->navigated, QStringList());
        QCOMPARE(main->findChild<QComboBox*>(QStringLiteral("CboAdress"))->currentText(),
                 config::DefaultStartAddress);
        QVERIFY(env->dialogs().shown.isEmpty());
        // A step the view takes writes nothing.
        view->canGoBack = view->canGoForward = true;
        main->findChild<QPushButton*>(control)->click();
        QCOMPARE(env->readFile(QStringLiteral("log.vlf")).count('\n'), 1);
    }

    void buttonsDriveTheirOwnWebView_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Обновить") << QStringLiteral("command5")
                                  << QStringList{QStringLiteral("Refresh")};
        QTest::newRow("Домой") << QStringLiteral("command4")
                               << QStringList{QStringLiteral("GoHome")};
        QTest::newRow("Остановить и обновить")
            << QStringLiteral("command7")
            << QStringList{QStringLiteral("Stop"), QStringLiteral("Refresh")};
        QTest::newRow("Остановить")
            << QStringLiteral("command6") << QStringList{QStringLiteral("Stop")};
        QTest::newRow("Отменить") << QStringLiteral("UserControl14")
                                  << QStringList{QStringLiteral("ExecWB:15:0")};
        QTest::newRow("Повторить")
            << QStringLiteral("UserControl15") << QStringList{QStringLiteral("ExecWB:16:0")};
        QTest::newRow("Найти") << QStringLiteral("UserControl16")
                               << QStringList{QStringLiteral("SetFocus"),
                                              QStringLiteral("ShowFind")};
        QTest::newRow("Переход") << QStringLiteral("command1")
                                 << QStringList{QStringLiteral("Navigate:") +
                                                config::DefaultStartAddress};
    }

    void buttonsDriveTheirOwnWebView() {
        QFETCH(QString, control);
        QFETCH(QStringList, calls);
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        main->openSecondaryWindow();
        auto* secondary = static_cast<Form1*>(registry().windows().last());
        secondary->findChild<QPushButton*>(control)->click();
        QCOMPARE(viewOf(secondary)->calls, calls);
        QCOMPARE(viewOf(main)->calls, QStringList());
    }

    void addingToFavoritesSurvivesTheProgramsEnd() {
        BrowserWindow* main = mainWindow();
        main->show();
        FakeWebView* view = viewOf(main);
        view->title = QStringLiteral("Новости | Сайт");
        view->url = QStringLiteral("http://bob:hunter2@news.test/in?Login=bob&Password=secret");
        button(main, "cmd1")->click();
        Window* favorites = registry().find(QStringLiteral("frmFavor"));
        QVERIFY(favorites && favorites->isVisible());
        auto* list = favorites->findChild<QAbstractItemView*>(QStringLiteral("favorites"));
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString(),
                 QStringLiteral("Новости ¦ Сайт - http://bob@news.test/in?Login=bob&Password=***"));
        main->close(); // ends the program: the open favorites are written first
        const QByteArray file = env->readFile(QStringLiteral("Favorites.dlx"));
        QVERIFY(file.startsWith("{\\rtf1"));
        QVERIFY(file.contains("news.test"));
        QVERIFY2(!file.contains("hunter2") && !file.contains("secret"), file.constData());
    }

    void offlineBoxMirrorsIntoTheView() {
        BrowserWindow* main = mainWindow();
        main->show();
        auto* box = main->findChild<QCheckBox*>(QStringLiteral("Check1"));
        QCOMPARE(box->text(), QStringLiteral("Оффлайн"));
        box->click();
        QVERIFY(viewOf(main)->offline);
        box->click();
        QVERIFY(!viewOf(main)->offline);
    }

    void keysOfTheAddressBox() {
        BrowserWindow* main = mainWindow();
        main->show();
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        address->setEditText(QStringLiteral("example.test"));
        QTest::keyClick(address, Qt::Key_Return);
        QCOMPARE(viewOf(main)->navigated, QStringList{QStringLiteral("example.test")});
        QCOMPARE(address->count(), 0); // Enter inserts nothing into the list
        // A held Return navigates once: its repeats (which outlast the error box that the
        // first press brought and the second closed) are not new presses.
        for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent repeat(QEvent::KeyPress, enter, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(address, &repeat);
        }
        QCOMPARE(viewOf(main)->navigated.size(), 1);
        // Enter is Go's key: disabled with it.
        main->findChild<QAction*>(QStringLiteral("command1"))->setEnabled(false);
        QTest::keyClick(address, Qt::Key_Return);
        QCOMPARE(viewOf(main)->navigated.size(), 1);
        main->findChild<QAction*>(QStringLiteral("command1"))->setEnabled(true);
        QTest::keyClick(address, Qt::Key_Escape);
        QCOMPARE(viewOf(main)->calls.last(), QStringLiteral("GoBack"));
        QVERIFY(!QFile::exists(env->file(QStringLiteral("log.vlf")))); // Esc's refusal is silent
        // Home moves the caret, as in any text box.
        QTest::keyClick(address, Qt::Key_Home);
        QCOMPARE(address->lineEdit()->cursorPosition(), 0);
        QCOMPARE(viewOf(main)->navigated.size(), 1);
    }

    void addressListEntriesAppearOnceWhateverTheKeys() {
        QStringEncoder cp1251("windows-1251");
        env->writeFile(
            QStringLiteral("fdb.txt"),
            QByteArray(cp1251.encode(QStringLiteral("alpha,\"бета, два\"\r\n gamma\r\n"))));
        BrowserWindow* main = mainWindow();
        main->show();
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        address->setEditText(QStringLiteral("ab"));
        QTest::keyClick(address, Qt::Key_C);
        QTest::keyClick(address, Qt::Key_D);
        QStringList entries;
        for (int i = 0; i < address->count(); ++i)
            entries << address->itemText(i);
        QCOMPARE(entries, QStringList({QStringLiteral("alpha"), QStringLiteral("бета, два"),
                                       QStringLiteral("gamma")}));
        QCOMPARE(address->currentText(), QStringLiteral("abcd")); // typing is not disturbed
    }

    void secondaryWindowsAndTheMainWindowAsHub() {
        showMainWindow();
        auto* main = static_cast<Form1*>(mainWindow());
        for (int i = 0; i < 3; ++i)
            main->openSecondaryWindow();
        const QList<Window*> windows = registry().windows();
        QCOMPARE(windows.size(), 4);
        for (Window* window : windows.mid(1)) {
            QVERIFY(window->isVisible());
            QCOMPARE(window->windowTitle(), QStringLiteral("Velmora окно №2"));
            QCOMPARE(viewOf(static_cast<Form1*>(window))->calls, QStringList());
        }
        windows.last()->raise();
        windows.last()->activateWindow();
        NavigateMainWindow(QStringLiteral("hub.test"));
        QCOMPARE(viewOf(main)->navigated, QStringList{QStringLiteral("hub.test")});
    }

    void popUpMenusKeepTheirOwnKeys() {
        auto* main = static_cast<Form1*>(mainWindow());
        main->show();
        QMenu* menu = main->searchMenu();
        menu->popup(main->mapToGlobal(QPoint(20, 200)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(!menu->isVisible());
        menu->popup(main->mapToGlobal(QPoint(20, 200)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(!menu->isVisible());
        // Enter chose the menu's first item, Google's dialog; Esc only closed the menu.
        Window* google = registry().find(QStringLiteral("Form2"));
        QVERIFY(google && google->isVisible());
        QCOMPARE(viewOf(main)->calls, QStringList());
    }

    void addressBoxKeepsWhatWasTyped() {
        env->writeFile(QStringLiteral("fdb.txt"), "http://ya.ru/search?text=old\r\n");
        BrowserWindow* main = mainWindow();
        main->show();
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        address->setEditText(QString());
        // Typed as a user does, into the focused box of the active window.
        QApplication::setActiveWindow(main);
        address->setFocus();
        QTest::keyClicks(address, QStringLiteral("http://ya.ru"));
        QCOMPARE(address->count(), 1);
        QCOMPARE(address->currentText(), QStringLiteral("http://ya.ru"));
        QTest::keyClick(address, Qt::Key_Return);
        QCOMPARE(viewOf(main)->navigated, QStringList{QStringLiteral("http://ya.ru")});
    }

    void launchItemsRunTheLaunchPanelsProcedures() {
        env->settings().SaveSetting(QStringLiteral("Pathes"), QStringLiteral("ICQ"),
                                    QStringLiteral("/opt/icq/icq"));
        env->settings().SaveSetting(QStringLiteral("Pathes"), QStringLiteral("mAgent"),
                                    QStringLiteral(""));
        env->settings().SaveSetting(QStringLiteral("Pathes"), QStringLiteral("Miranda"),
                                    QStringLiteral("/opt/miranda/miranda32"));
        auto* main = static_cast<Form1*>(mainWindow());
        auto* launch = main->addonsMenu()->findChild<QMenu*>(QStringLiteral("mnuLaunch"));
        QVERIFY(launch);
        QStringList items;
        for (QAction* item : launch->actions()) {
            items << item->text();
            QVERIFY2(item->isEnabled(), qPrintable(item->text()));
        }
        QCOMPARE(items, QStringList({QStringLiteral("ICQ"), QStringLiteral("Miranda"),
                                     QStringLiteral("m@gent"), QStringLiteral("Odigo")}));
        QVERIFY(!registry().find<pagetools::StartToolbar>());
        for (QAction* item : launch->actions())
            item->trigger();
        // The panel was loaded hidden to run them; Odigo's path is "no", so it starts nothing,
        // and an empty path is handed to the system like any other.
        Window* panel = registry().find<pagetools::StartToolbar>();
        QVERIFY(panel && !panel->isVisible());
        QCOMPARE(env->launcher().started,
                 QStringList({QStringLiteral("/opt/icq/icq"),
                              QStringLiteral("/opt/miranda/miranda32"), QString()}));
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    void launchPanelKeepsThePathsItLoaded() {
        auto* panel = registry().show<pagetools::StartToolbar>();
        env->settings().SaveSetting(QStringLiteral("Pathes"), QStringLiteral("Odigo"),
                                    QStringLiteral("/opt/odigo"));
        button(panel, "command20")->click();
        QCOMPARE(env->launcher().started, QStringList());
        panel->close();
        env->launcher().succeeds = false;
        button(registry().show<pagetools::StartToolbar>(), "command20")->click();
        QCOMPARE(env->launcher().started, QStringList{QStringLiteral("/opt/odigo")});
        QCOMPARE(env->dialogs().messages().size(), 1); // it could not be started
        QVERIFY(env->dialogs().last().text.contains(QStringLiteral("/opt/odigo")));
    }

    void rightClickMenus() {
        QCOMPARE(Form1::menusForRightClick(Qt::NoModifier),
                 QStringList({QStringLiteral("mnuSearch"), QStringLiteral("mnuAdditions")}));
        for (auto modifier : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier})
            QCOMPARE(Form1::menusForRightClick(modifier),
                     QStringList{QStringLiteral("mnuAdditions")});
        auto* main = static_cast<Form1*>(mainWindow());
        QStringList search;
        for (QAction* item : main->searchMenu()->actions())
            search << item->text();
        QCOMPARE(search, QStringList({QStringLiteral("Google"), QStringLiteral("Aport"),
                                      QStringLiteral("Яndex"), QStringLiteral("R@mbler"),
                                      QStringLiteral("RedTram"), QStringLiteral("Mail.ru"),
                                      QStringLiteral("MSN")}));
        QVERIFY(!main->searchMenu()->actions().last()->isEnabled());
        QStringList additions;
        for (QAction* item : main->addonsMenu()->actions())
            additions << item->text();
        QCOMPARE(additions,
                 QStringList({QStringLiteral("Пинг"), QStringLiteral("WhoIs"),
                              QStringLiteral("Загрузки"), QStringLiteral("Блокировка рекламы"),
                              QStringLiteral("Новое приватное окно"),
                              QStringLiteral("Размер текста"), QStringLiteral("Запуск")}));
        // "Загрузки" and Ctrl+Shift+Y show the downloads window.
        main->addonsMenu()->actions().at(2)->trigger();
        QVERIFY(registry().find<frmDownloads>()->isVisible());
        registry().find<frmDownloads>()->close();
        QVERIFY(!registry().find<frmDownloads>()->isVisible());
        main->show();
        QApplication::setActiveWindow(main);
        QTest::keyClick(main, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(registry().find<frmDownloads>()->isVisible());
    }

    void captionsAndPlacesOfTheControls() {
        BrowserWindow* main = mainWindow();
        struct Expected {
            const char* name;
            QString caption;
            QRect twipsPlace;
        };
        const Expected controls[] = {
            {"cmd1", QStringLiteral("Добавить в избранное"), {0, 0, 2175, 495}},
            {"command1", QStringLiteral("Переход"), {2160, 0, 720, 975}},
            {"command2", QStringLiteral("Назад"), {2880, 0, 840, 975}},
            {"command3", QStringLiteral("Вперёд"), {3720, 0, 960, 975}},
            {"command8", QStringLiteral("Новая страница"), {8880, 0, 1080, 975}},
            {"command16", QStringLiteral("Авторизация"), {9960, 0, 1110, 975}},
            {"UserControl16", QStringLiteral("Найти"), {5520, 960, 1440, 255}},
            {"UserControl11", QStringLiteral(">"), {0, 1320, 255, 1575}},
            {"UserControl13", QStringLiteral(">>"), {0, 2880, 255, 1575}},
            {"UserControl12", QStringLiteral(">"), {0, 4440, 255, 1455}},
        };
        for (const Expected& control : controls) {
            QPushButton* found = button(main, control.name);
            QCOMPARE(found->text(), control.caption);
            QCOMPARE(found->geometry(),
                     twips::rect(control.twipsPlace.x(), control.twipsPlace.y(),
                                 control.twipsPlace.width(), control.twipsPlace.height()));
        }
        QCOMPARE(button(main, "UserControl12")->toolTip(), QStringLiteral("Панель  дополненией"));
        auto* notice = main->findChild<QLabel*>(QStringLiteral("Label2"));
        QCOMPARE(notice->text(), QStringLiteral("Заблокировано всплывающее окно"));
        // The whole notice shows in the label's design width.
        QCOMPARE(notice->geometry(), twips::rect(3600, 1200, 2775, 255));
        QVERIFY(QFontMetrics(notice->font()).horizontalAdvance(notice->text()) <=
                notice->contentsRect().width());
        QVERIFY(!main->findChild<QLabel*>(QStringLiteral("Label2"))->isVisibleTo(main));
    }

    void webViewFollowsTheWindowSize() {
        BrowserWindow* main = mainWindow();
        main->show();
        for (const QSize twipsSize : {QSize(12000, 9000), QSize(15000, 7695)}) {
            twips::resize(main, twipsSize.width(), twipsSize.height());
            QCoreApplication::processEvents();
            QCOMPARE(main->webView()->geometry(),
                     twips::rect(360, 1560, twipsSize.width() - 355, twipsSize.height() - 1590));
        }
        const QRect before = main->webView()->geometry();
        main->showMinimized();
        QCoreApplication::processEvents();
        QCOMPARE(main->webView()->geometry(), before);
    }

    void navigationEvents() {
        BrowserWindow* main = mainWindow();
        FakeWebView* view = viewOf(main);
        auto* address = main->findChild<QComboBox*>(QStringLiteral("CboAdress"));
        view->completeNavigation(
            QStringLiteral("http://ivan:tajna@mail.test/in?Login=ivan&Password=tajna"));
        QCOMPARE(address->currentText(),
                 QStringLiteral("http://ivan@mail.test/in?Login=ivan&Password=***"));
        view->completeNavigation(QStringLiteral("http://b.test/"));
        view->completeNavigation(QStringLiteral("http://c.test/"));
        QCOMPARE(env->readFile(QStringLiteral("RaVod.vtl")),
                 QByteArray("http://ivan@mail.test/in?Login=ivan&Password=***\r\nhttp://b.test/\r\n"
                            "http://c.test/\r\n"));
        QCOMPARE(address->currentText(), QStringLiteral("http://c.test/"));
    }

    void journalThatCannotBeWrittenCostsNothingElse() {
        QVERIFY(QDir(env->folder()).mkdir(QStringLiteral("RaVod.vtl"))); // a folder, not a file
        BrowserWindow* main = mainWindow();
        viewOf(main)->completeNavigation(QStringLiteral("http://a.test/"));
        QCOMPARE(main->findChild<QComboBox*>(QStringLiteral("CboAdress"))->currentText(),
                 QStringLiteral("http://a.test/"));
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    void popUpIsRefusedAndTheNoticeStays() {
        BrowserWindow* main = mainWindow();
        main->show();
        viewOf(main)->raiseNewWindow();
        auto* notice = main->findChild<QLabel*>(QStringLiteral("Label2"));
        QVERIFY(notice->isVisible());
        QVERIFY(main->findChild<QLabel*>(QStringLiteral("Image1"))->isVisible());
        viewOf(main)->completeNavigation(QStringLiteral("http://next.test/"));
        QVERIFY(notice->isVisible());
    }

    void pageCloseRequestAsks() {
        auto* keeper = static_cast<KeepsFiles*>(registry().get(QStringLiteral("KeepsFiles")));
        BrowserWindow* main = mainWindow();
        main->show();
        env->dialogs().messageAnswers.enqueue(DialogAnswer::No);
        QVERIFY(viewOf(main)->raiseWindowClosing());
        const auto& box = env->dialogs().last();
        QCOMPARE(box.title, QStringLiteral("Kelbrin"));
        QCOMPARE(box.text,
                 QStringLiteral("Эта страница пытается закрыть Velmora.\r\n\r\nВы хотите, "
                                "чтобы он её закрыл?"));
        QCOMPARE(box.buttons, DialogButtons::YesNo);
        QCOMPARE(box.icon, DialogIcon::None);
        QVERIFY(main->isVisible());
        QVERIFY(!keeper->saved);

        env->dialogs().messageAnswers.enqueue(DialogAnswer::Yes);
        QVERIFY(viewOf(main)->raiseWindowClosing());
        QVERIFY(keeper->saved); // the program ended
    }

    void navigationErrorShowsOneBox() {
        BrowserWindow* main = mainWindow();
        viewOf(main)->raiseNavigateError(QStringLiteral("http://nowhere.test/"));
        QCOMPARE(env->dialogs().shown.size(), 1);
        QCOMPARE(env->dialogs().last().text,
                 QStringLiteral("ОШИБКА! Видимо Вы неправильно набрали адрес"));
        QCOMPARE(env->dialogs().last().title, QStringLiteral("О Ш И Б К А !!!"));
        QCOMPARE(env->dialogs().last().icon, DialogIcon::Critical);
        QCOMPARE(env->dialogs().last().buttons, DialogButtons::Ok);
    }

    void dockingBeside_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("panel");
        QTest::newRow("search") << QStringLiteral("UserControl11")
                                << QStringLiteral("SearchToolbar");
        QTest::newRow("launch") << QStringLiteral("UserControl13")
                                << QStringLiteral("StartToolbar");
        QTest::newRow("add-ons") << QStringLiteral("UserControl12") << QStringLiteral("AddToolbar");
    }

    void dockingBeside() {
        QFETCH(QString, control);
        QFETCH(QString, panel);
        BrowserWindow* main = mainWindow();
        main->show();
        main->move(twips::toPixels(3000), 40);
        const QSize size = main->size();
        main->findChild<QPushButton*>(control)->click();
        Window* shown = registry().find(panel);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->frameGeometry().topLeft(), QPoint(0, 40));
        QCOMPARE(main->frameGeometry().topLeft(), QPoint(shown->frameGeometry().width(), 40));
        QCOMPARE(main->size(), size);
        for (const QString& other : {QStringLiteral("SearchToolbar"), QStringLiteral("AddToolbar"),
                                     QStringLiteral("StartToolbar")})
            if (other != panel)
                QVERIFY(registry().find(other) && !registry().find(other)->isVisible());
    }

    void dockingOverAMaximisedMainWindowMovesNothing() {
        BrowserWindow* main = mainWindow();
        main->showMaximized();
        QCoreApplication::processEvents();
        const QRect before = main->frameGeometry();
        button(main, "UserControl13")->click();
        QVERIFY(registry().find(QStringLiteral("StartToolbar"))->isVisible());
        QCOMPARE(main->frameGeometry(), before);
    }

    void dockingFromASecondaryWindow() {
        auto* main = static_cast<Form1*>(mainWindow());
        main->show();
        main->move(300, 10);
        main->openSecondaryWindow();
        auto* secondary = static_cast<Form1*>(registry().windows().last());
        secondary->move(200, 60);
        button(secondary, "UserControl13")->click();
        Window* panel = registry().find(QStringLiteral("StartToolbar"));
        QCOMPARE(panel->frameGeometry().topLeft(), QPoint(0, 60));
        QCOMPARE(secondary->frameGeometry().left(), panel->frameGeometry().width());
        QCOMPARE(main->frameGeometry().topLeft(), QPoint(300, 10));
        // With the main window maximised, the secondary window stays where it is.
        main->showMaximized();
        secondary->move(200, 60);
        button(secondary, "UserControl11")->click();
        QCOMPARE(secondary->frameGeometry().topLeft(), QPoint(200, 60));
        // Closing a panel gives the main window, not the secondary one, the left edge back.
        main->showNormal();
        main->move(300, 10);
        undockMainWindow();
        QCOMPARE(main->frameGeometry().topLeft(), QPoint(0, 10));
        QCOMPARE(secondary->frameGeometry().topLeft(), QPoint(200, 60));
    }

    void whereWindowsCannotPlaceThemselvesPanelsDockInside() {
        auto* main = static_cast<Form1*>(mainWindow());
        main->setPanelsDockInside(true); // as on Wayland
        main->show();
        main->move(300, 10);
        QWidget* page = main->webView();
        const QRect alone = page->geometry();
        const auto besidePanel = [&](QWidget* panel) {
            return QRect(alone.left() + panel->width(), alone.top(), alone.width() - panel->width(),
                         alone.height());
        };
        button(main, "UserControl12")->click();
        Window* addons = registry().find(QStringLiteral("AddToolbar"));
        QCOMPARE(addons->parentWidget(), main);
        QVERIFY(addons->isVisible());
        QCOMPARE(addons->geometry().topLeft(), alone.topLeft());
        QCOMPARE(page->geometry(), besidePanel(addons));
        QCOMPARE(main->pos(), QPoint(300, 10)); // nothing moves on the screen
        // Another panel takes its place; the page follows the window's size.
        button(main, "UserControl13")->click();
        Window* launch = registry().find(QStringLiteral("StartToolbar"));
        QVERIFY(!addons->isVisible());
        QCOMPARE(launch->parentWidget(), main);
        QCOMPARE(page->geometry(), besidePanel(launch));
        twips::resize(main, 12000, 9000);
        QCoreApplication::processEvents();
        QCOMPARE(page->geometry(),
                 twips::rect(360 + twips::fromPixels(launch->width()), 1560,
                             12000 - 355 - twips::fromPixels(launch->width()), 9000 - 1590));
        twips::resize(main, 11070, 7695);
        QCoreApplication::processEvents();
        // Its close button closes the panel, which unloads, and the page has its place back.
        QPushButton* close = button(main, "CloseDockedPanel");
        QVERIFY(close->isVisible());
        close->click();
        QVERIFY(!registry().find(QStringLiteral("StartToolbar")));
        QCOMPARE(page->geometry(), alone);
        QVERIFY(!close->isVisible());
        // A panel docked inside at the program's end goes once, with its window.
        button(main, "UserControl11")->click();
        QCOMPARE(registry().find(QStringLiteral("SearchToolbar"))->parentWidget(), main);
    }
};

QTEST_MAIN(BrowserShellTest)
#include "tst_BrowserShell.moc"
