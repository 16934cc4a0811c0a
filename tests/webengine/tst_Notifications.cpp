/*
 * Runs a private D-Bus session bus with a fake notification service on it, lets a real page ask
 * for permission and show a notification, and checks what arrives at the service. The bus address
 * has to be in the environment before the session bus is first used, so initTestCase() starts the
 * daemon and the test function connects afterwards. Page, service and test share one thread's
 * event loop, which waitUntil() keeps turning.
 */
#include "support/ScriptedDialogs.h"
#include "support/ScriptedHttpServer.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/QtNotifications.h"
#include "webengine/QtWebView.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace velmora;
using velmora::test::ScriptedDialogs;
using velmora::test::ScriptedHttpServer;
using velmora::test::waitUntil;

// The desktop's notification service, as the test's own bus offers it.
class FakeNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One entry a call, as "application|summary|body".
    QStringList shown;

public Q_SLOTS:
    // The argument types have to match those of the desktop notification standard, because Qt
    // picks the slot for a D-Bus call by them. The unnamed ones are the id to replace, the icon,
    // the actions, the hints and the timeout.
    uint Notify(const QString& application, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        shown << application + u'|' + summary + u'|' + body;
        // The id of the notification: 1 for the first, so never the 0 that stands for "replaces
        // nothing" in a call.
        return uint(shown.size());
    }
};

// Notifications a page was allowed to show reach the desktop's notification service.
class NotificationsTest : public QObject {
    Q_OBJECT

    QProcess bus;

private Q_SLOTS:
    void initTestCase() {
        test::failOnUnexpectedWarnings();
        // A session bus of the test's own, so nothing reaches the user's desktop.
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
        if (!bus.waitForStarted())
            QSKIP("dbus-daemon is not installed (Debian package dbus)");
        // The printed address is the sign that the daemon is ready. With --nofork it stays a child
        // of this process, so terminate() reaches it.
        QVERIFY(bus.waitForReadyRead());
        const QByteArray address = bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    void cleanupTestCase() {
        bus.terminate();
        bus.waitForFinished();
    }

    void allowedNotificationIsShownOnTheDesktop() {
        QDBusConnection session = QDBusConnection::sessionBus();
        QVERIFY(session.isConnected());
        FakeNotificationService service;
        // The object is exported before the name is claimed, so whoever sees the name finds
        // something to call.
        QVERIFY(session.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(session.registerService(QStringLiteral("org.freedesktop.Notifications")));

        ScriptedHttpServer server([](const QByteArray&) {
            return ScriptedHttpServer::answer("200 OK",
                                              "<script>Notification.requestPermission().then(r => {"
                                              "new Notification('Привет', {body: 'письмо пришло'});"
                                              "document.title = r; });</script>");
        });
        QVERIFY(server.start());
        // Belongs to the test object and so outlives the view, which goes with `holder` at the end
        // of this function; a profile must not go before its pages.
        auto* profile = new QWebEngineProfile(this);
        presentNotificationsOnDesktop(profile);
        auto dialogs = std::make_shared<ScriptedDialogs>();
        // The one "yes" for the page's permission question.
        dialogs->questionAnswers.enqueue(true);
        QWidget holder;
        auto* view = new QtWebView(&holder, dialogs, profile, QUrl());
        holder.resize(300, 200);
        view->setGeometry(0, 0, 300, 200);
        holder.show();
        view->Navigate(server.url(QStringLiteral("/")));
        QVERIFY(waitUntil([&] { return !service.shown.isEmpty(); }));
        // The summary is the page's own title followed by the host it came from, without the port.
        QCOMPARE(service.shown,
                 QStringList{QStringLiteral("Velmora|Привет — 127.0.0.1|письмо пришло")});
        QCOMPARE(view->engineView()->page()->title(), QStringLiteral("granted"));
    }
};

VELMORA_WEBENGINE_TEST_MAIN(NotificationsTest)
#include "tst_Notifications.moc"
