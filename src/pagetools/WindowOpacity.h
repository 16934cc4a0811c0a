#pragma once

#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

namespace velmora::pagetools {

// Draws the whole top-level window with the opacity, 0 (invisible) to 255 (opaque). A hidden
// window keeps it for when it is shown.
void SetWindowOpacity(QWidget* window, quint8 opacity);

// The user's answer to the opacity prompt.
struct OpacityAnswer {
    enum class Kind {
        Unchanged, // cancelled or empty: nothing happens
        Invalid,   // text, a fraction, a number outside 0 to 255
        Value,
    } kind = Kind::Unchanged;
    quint8 opacity = 0;
};
OpacityAnswer parseOpacity(const InputAnswer& answer);

// A window of the transparency list: its name, and how to reach it (created hidden, its load
// step run, when it does not exist yet).
struct TransparencyTarget {
    QString name;
    std::function<QWidget*()> window;
};

// Gives each window of the list the opacity, in order.
void applyOpacity(const QList<TransparencyTarget>& targets, quint8 opacity);

// Asks for the opacity and gives it to every window of the list, in order; a wrong answer says
// so and changes nothing. The list comes from every folder, so the browser shell, which sees
// them all, gives it (shell/TransparencyList). On a platform that cannot draw a window with
// an opacity (`platform`, Qt's name of it; Wayland) a box says so and nothing is asked.
void MakeWindowsTransparent(const QList<TransparencyTarget>& windows,
                            const QString& platform = QGuiApplication::platformName());

} // namespace velmora::pagetools
