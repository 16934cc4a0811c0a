#pragma once

class QWebEngineProfile;

namespace velmora {

// Shows the notifications of the profile's pages (the ones the user allowed) through the
// desktop's notification service (org.freedesktop.Notifications on the session bus).
void presentNotificationsOnDesktop(QWebEngineProfile* profile);

} // namespace velmora
