/*
 * Replaces the profile's notification presenter with one that passes a page's notification on to
 * the desktop over D-Bus. The call is asynchronous: the presenter returns at once, and the page
 * learns that its notification is shown only after a reply without an error. With no session bus,
 * or on an error reply, the notification is dropped with a line on stderr.
 */
#include "webengine/QtNotifications.h"

#include "app/Config.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <cstdio>
#include <memory>

namespace velmora {

void presentNotificationsOnDesktop(QWebEngineProfile* profile) {
    profile->setNotificationPresenter([](std::unique_ptr<QWebEngineNotification> incoming) {
        // Shared because the reply's handler holds a copy, which keeps the notification alive
        // after this function has returned.
        std::shared_ptr<QWebEngineNotification> notification = std::move(incoming);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            std::fprintf(stderr,
                         "velmora: a page's notification was not shown: no session bus "
                         "(%s)\n",
                         qPrintable(notification->title()));
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        const QString site = notification->origin().host();
        // Notify takes its arguments by position and D-Bus type: 0U asks for a new notification
        // instead of replacing one, and -1 leaves the display time to the desktop. Title and site
        // go into one arg() call, so a title containing "%2" is not filled in itself.
        call << config::MessageTitle << 0U << QStringLiteral("velmora")
             << (site.isEmpty() ? notification->title()
                                : QStringLiteral("%1 — %2").arg(notification->title(), site))
             << notification->message() << QStringList() << QVariantMap() << -1;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [notification](QDBusPendingCallWatcher* done) {
                             // The watcher has no parent and must free itself, later because its
                             // own signal is still running.
                             done->deleteLater();
                             const QDBusPendingReply<uint> reply = *done;
                             if (reply.isError()) {
                                 std::fprintf(stderr,
                                              "velmora: a page's notification was not shown: "
                                              "%s\n",
                                              qPrintable(reply.error().message()));
                                 return;
                             }
                             // Fires the page's show event, so it has to wait for the desktop's
                             // acceptance.
                             notification->show();
                         });
    });
}

} // namespace velmora
