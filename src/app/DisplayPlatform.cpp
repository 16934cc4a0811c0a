#include "app/DisplayPlatform.h"

#include <QCoreApplication>
#include <cstdio>

namespace velmora {

DisplayChoice chooseDisplayPlatform(const QByteArray& qpaPlatform, const QByteArray& display,
                                    const QByteArray& waylandDisplay) {
    if (!qpaPlatform.isEmpty())
        return {};
    if (!display.isEmpty())
        return {waylandDisplay.isEmpty() ? QByteArray("xcb") : QByteArray("xcb;wayland"), {}};
    if (!waylandDisplay.isEmpty())
        return {{},
                QStringLiteral("velmora: this Wayland session has no X display (XWayland), and "
                               "on Wayland a window cannot place itself: the side panels are "
                               "docked inside the browser window instead of beside it")};
    return {};
}

void selectDisplayPlatform() {
    const DisplayChoice choice = chooseDisplayPlatform(
        qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
    if (!choice.notice.isEmpty())
        std::fprintf(stderr, "%s\n", qUtf8Printable(choice.notice));
    if (choice.platform.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", choice.platform);
    // The application object runs its routines once it has created the platform.
    qAddPreRoutine([] { qunsetenv("QT_QPA_PLATFORM"); });
}

bool platformPlacesWindows(const QString& platform) {
    return !platform.startsWith(QLatin1String("wayland"));
}

bool platformSetsWindowOpacity(const QString& platform) {
    return platform == QLatin1String("xcb");
}

} // namespace velmora
