#include "app/PasswordHiding.h"
#include "support/Warnings.h"

#include <QUrl>
#include <QtTest>

using namespace velmora;

class PasswordHidingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void hidesSignInPasswords_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Password") << u"http://m.test/login?Login=ivan&Password=s3cr&x=1"_qs
                                  << u"http://m.test/login?Login=ivan&Password=***&x=1"_qs;
        QTest::newRow("passw") << u"http://m.test/a?passw=xyz&Login=ivan"_qs
                               << u"http://m.test/a?passw=***&Login=ivan"_qs;
        QTest::newRow("several keys") << u"http://m.test/?Password=a&passw=b&Password=c"_qs
                                      << u"http://m.test/?Password=***&passw=***&Password=***"_qs;
        QTest::newRow("other keys in any letter case")
            << u"http://f.test/?password=QueryPass888&PASSWD=a&Pass=b&pWd=c&PASSW=d&passwords=e"_qs
            << u"http://f.test/?password=***&PASSWD=***&Pass=***&pWd=***&PASSW=***&passwords=e"_qs;
        QTest::newRow("key at the end")
            << u"http://m.test/?Login=ivan&passw="_qs << u"http://m.test/?Login=ivan&passw=***"_qs;
        QTest::newRow("nothing to hide") << u"http://m.test/?q=password=1&mypassw=2"_qs
                                         << u"http://m.test/?q=password=1&mypassw=2"_qs;
        QTest::newRow("user info")
            << u"http://bob:hunter2@host.test/a?b=c#d"_qs << u"http://bob@host.test/a?b=c#d"_qs;
        QTest::newRow("user info with port")
            << u"ftp://bob:p%40ss:w@host.test:21"_qs << u"ftp://bob@host.test:21"_qs;
        QTest::newRow("empty password")
            << u"http://bob:@host.test/"_qs << u"http://bob@host.test/"_qs;
        QTest::newRow("user without password")
            << u"http://bob@host.test/"_qs << u"http://bob@host.test/"_qs;
        QTest::newRow("@ and : after the host only")
            << u"http://host.test:8080/mail/a:b@c?to=x@y"_qs
            << u"http://host.test:8080/mail/a:b@c?to=x@y"_qs;
        QTest::newRow("both secrets") << u"https://bob:pw@m.test/?Login=b&Password=pw"_qs
                                      << u"https://bob@m.test/?Login=b&Password=***"_qs;
        QTest::newRow("favorites entry") << u"Почта: вход - http://bob:pw@m.test/?passw=pw"_qs
                                         << u"Почта: вход - http://bob@m.test/?passw=***"_qs;
        QTest::newRow("two addresses")
            << u"http://a:1@x.test/ http://b:2@y.test"_qs << u"http://a@x.test/ http://b@y.test"_qs;
    }

    void hidesSignInPasswords() {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        QCOMPARE(hideSignInPasswords(location), shown);
    }

    // The user info goes as Qt itself removes it, for the addresses the web view reports.
    void removesUserInfoPasswordAsQUrlDoes() {
        for (const QString& location :
             {u"http://bob:hunter2@host.test/"_qs, u"https://a:b@[::1]:8443/x?y#z"_qs,
              u"ftp://user:pw@127.0.0.1/dir/"_qs}) {
            const QUrl url(location);
            QVERIFY(url.isValid());
            QCOMPARE(hideSignInPasswords(location), url.toString(QUrl::RemovePassword));
        }
    }
};

QTEST_GUILESS_MAIN(PasswordHidingTest)
#include "tst_PasswordHiding.moc"
