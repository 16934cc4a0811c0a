/*
 * Drives the webmail sign-in dialog through its own widgets, with a fake main window whose web
 * view records the addresses it is sent to. A test fills the login, password and domain boxes,
 * clicks the OK button and compares the recorded addresses, the dialog's SignInAddress() and the
 * message boxes shown. The window registrations are made once for the run, while the environment
 * that collects the message boxes is built anew for each test.
 */
#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "nettools/NettoolsWindows.h"
#include "nettools/webmail/WebmailSignIn.h"
#include "nettools/webmail/frmemail.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

using namespace velmora;
using velmora::test::FakeBrowserWindow;
using velmora::test::FakeWebView;
using velmora::test::TestEnvironment;

namespace {

// The domain of the dialog's list at a number counted from 1.
const QString& listed(int number) {
    // The number must lie between 1 and the length of the list: listed(1) reads index 0, and 0
    // would ask for index -1.
    return config::WebmailDomains.at(number - 1);
}

// The cast holds only because initTestCase() registers FakeBrowserWindow as the main window, so
// its view is a FakeWebView.
FakeWebView* mainView() {
    return static_cast<FakeWebView*>(mainWindow()->webView());
}

} // namespace

class WebmailTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

    // Asks the registry every time, so the helpers work on the dialog that is open at that moment.
    // After a cancel the next call opens a new one.
    frmemail* dialog() { return registry().show<frmemail>(); }
    // Both the object name and the widget type must match, or findChild() gives null and the
    // assertion stops the test.
    template <class T> T* control(const char* name) {
        auto* found = dialog()->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(found);
        return found;
    }
    // The domain goes in as edit text, not as a choice from the list, so a test can enter a domain
    // the list does not hold.
    void fill(const QString& login, const QString& password, const QString& domainText) {
        control<QLineEdit>("txtLogin")->setText(login);
        control<QLineEdit>("Text1")->setText(password);
        control<QComboBox>("Combo1")->setEditText(domainText);
    }
    // click() runs the connected slots before it returns, so a test can compare the results on the
    // next line.
    void pressOk() { control<QPushButton>("UserControl11")->click(); }

private Q_SLOTS:
    void initTestCase() {
        registerNettoolsWindows(registry());
        FakeBrowserWindow::registerAsMainWindow();
    }
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<TestEnvironment>();
    }
    // Dropped here because the assignment in init() would build the new environment while the old
    // one still existed.
    void cleanup() { env.reset(); }

    // The addresses are written out percent-encoded, so the key names, their case and their order
    // are compared too.
    void signInAddresses_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("address");
        QTest::newRow("domain 1, family A")
            << u"ivan"_qs << u"secret"_qs << listed(1)
            << u"https://auth.mail.ru/cgi-bin/auth?Login=ivan&Password=secret&Domain=mail.ru"_qs;
        QTest::newRow("domain 5, family B: no domain key")
            << u"ivan"_qs << u"secret"_qs << listed(5)
            << u"https://mail.rambler.ru/script/auth.cgi?login=ivan&passw=secret"_qs;
        QTest::newRow("domain 13, family C after its fixed query")
            << u"ivan"_qs << u"secret"_qs << listed(13)
            << u"https://www.pochta.ru/scripts/signup?site=aport&login=ivan&passw=secret"
               "&Domain=mail.aport.ru"_qs;
        // Empty values keep their keys in the address: "Login=&Password=".
        QTest::newRow("empty login and password")
            << QString() << QString() << listed(2)
            << u"https://auth.mail.ru/cgi-bin/auth?Login=&Password=&Domain=inbox.ru"_qs;
        // Unescaped, "&" would start a new query item and "#" would end the query. They are
        // expected as %26 and %23, the space as %20 and "ё" as its UTF-8 bytes %D1%91.
        QTest::newRow("password with the query's own characters and Cyrillic")
            << u"иван.п"_qs << u"a&b#c+d%e=f ё"_qs << listed(7)
            << u"https://www.pochta.ru/scripts/"
               u"signup?site=aport&login=%D0%B8%D0%B2%D0%B0%D0%BD.%D0%BF"
               "&passw=a%26b%23c%2Bd%25e%3Df%20%D1%91&Domain=aport.ru"_qs;
        QTest::newRow("Rambler password with the query's own characters and Cyrillic")
            << u"ivan"_qs << u"p&w=1#2+3%ё"_qs << listed(5)
            << u"https://mail.rambler.ru/script/auth.cgi?login=ivan"
               "&passw=p%26w%3D1%232%2B3%25%D1%91"_qs;
    }
    void signInAddresses() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, domain);
        QFETCH(QString, address);
        fill(login, password, domain);
        pressOk();
        // The whole list is compared, so a second navigation from one click fails as well.
        QCOMPARE(mainView()->navigated, QStringList{address});
        QCOMPARE(dialog()->SignInAddress(), address);
        // The service reads the values back as typed.
        const QUrlQuery query(QUrl(address, QUrl::StrictMode));
        // Key names are matched with their case: family A writes "Password", the other two
        // "passw".
        const QString passwordKey =
            query.hasQueryItem(u"Password"_qs) ? u"Password"_qs : u"passw"_qs;
        // QUrlQuery leaves a bare "+" as it is, so this check cannot tell it from %2B. The
        // comparison with the literal address does.
        QCOMPARE(query.queryItemValue(passwordKey, QUrl::FullyDecoded), password);
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    void familiesOfTheDomains() {
        using webmail::SignInFamily;
        // In the order of the configured list, so expected[i] belongs to listed(i + 1). Numbers 6,
        // 9 and 10 have no sign-in.
        const QList<SignInFamily> expected = {
            SignInFamily::MailPortal, SignInFamily::MailPortal, SignInFamily::MailPortal,
            SignInFamily::MailPortal, SignInFamily::Rambler,    SignInFamily::None,
            SignInFamily::Aport,      SignInFamily::Aport,      SignInFamily::None,
            SignInFamily::None,       SignInFamily::Aport,      SignInFamily::Aport,
            SignInFamily::Aport};
        QStringList items;
        for (int i = 0; i < 13; ++i) {
            QCOMPARE(webmail::familyOf(listed(i + 1)), expected[i]);
            items << control<QComboBox>("Combo1")->itemText(i);
        }
        // The loop reads 13 items, so a domain added to the configuration fails here until the
        // table above is extended.
        QCOMPARE(items, QStringList(config::WebmailDomains.begin(), config::WebmailDomains.end()));
        QCOMPARE(control<QComboBox>("Combo1")->currentText(), listed(1));
        // The match is exact: neither case nor a trailing space is evened out.
        QCOMPARE(webmail::familyOf(listed(1).toUpper()), SignInFamily::None);
        QCOMPARE(webmail::familyOf(listed(1) + u' '), SignInFamily::None);
    }

    void domainOfNoFamilyNavigatesNowhere_data() {
        QTest::addColumn<QString>("domain");
        QTest::newRow("domain 6") << listed(6);
        QTest::newRow("typed with a capital") << u"Mail.ru"_qs;
    }
    void domainOfNoFamilyNavigatesNowhere() {
        QFETCH(QString, domain);
        // A sign-in that works comes first, so that a refused one which repeated the earlier
        // address would show as a second navigation.
        fill(u"ivan"_qs, u"first"_qs, listed(1));
        pressOk();
        fill(u"petr"_qs, u"second"_qs, domain);
        pressOk();
        QCOMPARE(mainView()->navigated.size(), 1); // the first sign-in only
        QCOMPARE(env->dialogs().shown.size(), 1);
        QCOMPARE(env->dialogs().last().title, u"Velmora"_qs);
        QVERIFY(env->dialogs().last().text.contains(domain));
        // The message names the domain but must not contain the password.
        QVERIFY(!env->dialogs().last().text.contains(u"second"_qs));
        QVERIFY(dialog()->isVisible());
    }

    void okKeepsTheDialogAndCancelShowsTheMainWindow() {
        frmemail* shown = dialog();
        QCOMPARE(shown->windowTitle(), u"Вход в почтовый ящик"_qs);
        QCOMPARE(control<QPushButton>("UserControl11")->text(), u"ОК"_qs);
        QCOMPARE(control<QLineEdit>("Text1")->echoMode(), QLineEdit::Password);
        pressOk();
        QVERIFY(shown->isVisible());
        QVERIFY(!mainWindow()->isVisible());
        pressOk(); // again
        // Return in the password box signs in as well, which makes the third navigation after two
        // clicks.
        QTest::keyClick(control<QLineEdit>("Text1"), Qt::Key_Return);
        QCOMPARE(mainView()->navigated.size(), 3);

        // The registry forgets the dialog at once, but the object is deleted later from the event
        // loop, hence the guarded pointer and the retried check.
        QPointer<frmemail> before = shown;
        control<QPushButton>("UserControl12")->click();
        QVERIFY(mainWindow()->isVisible());
        QVERIFY(registry().find<frmemail>() == nullptr);
        QTRY_VERIFY(before.isNull());
        // The new dialog starts without an address, so nothing of the earlier sign-ins is carried
        // over.
        QCOMPARE(registry().show<frmemail>()->SignInAddress(), QString());

        // Esc is "Отмена" too.
        mainWindow()->hide();
        QVERIFY(QTest::qWaitForWindowActive(dialog()));
        QTest::keyClick(control<QLineEdit>("txtLogin"), Qt::Key_Escape);
        QVERIFY(registry().find<frmemail>() == nullptr);
        QVERIFY(mainWindow()->isVisible());
    }
};

QTEST_MAIN(WebmailTest)
#include "tst_frmemail.moc"
