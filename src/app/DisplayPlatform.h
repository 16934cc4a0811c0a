#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// What the start-up makes of the session's display variables before Qt picks its platform.
struct DisplayChoice {
    // The value for QT_QPA_PLATFORM; empty: Qt chooses as it would.
    QByteArray platform;
    // A line for stderr, said once, when the side panels cannot be placed beside the window.
    QString notice;
};

// The session as its variables describe it: QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY.
// A window places itself (the side panels docked beside the browser window) only on X11, so
// where an X display is there, a Wayland session's XWayland included, and the user chose no
// platform, the program starts on xcb, with Wayland as the fallback should the X display not
// answer. On Wayland alone the panels are docked inside the browser window instead.
DisplayChoice chooseDisplayPlatform(const QByteArray& qpaPlatform, const QByteArray& display,
                                    const QByteArray& waylandDisplay);

// Applies the choice to this process before the application object exists. The variable it
// sets is taken back once Qt has its platform, so the programs Velmora starts choose theirs.
void selectDisplayPlatform();

// Whether a window on Qt's platform of this name can place itself on the screen: not on
// Wayland, where the compositor places every window.
bool platformPlacesWindows(const QString& platform);

// Whether Qt's platform of this name draws a window with an opacity: only X11's (xcb) on
// Linux; Wayland, the offscreen and the frame-buffer platforms ignore it.
bool platformSetsWindowOpacity(const QString& platform);

} // namespace velmora
