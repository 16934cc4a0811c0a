#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <utility>

// Places and sizes are kept in twips, 15 to a device-independent pixel.
namespace velmora::twips {

inline constexpr int PerPixel = 15;

constexpr int toPixels(int twips) {
    return twips / PerPixel;
}
constexpr int fromPixels(int pixels) {
    return pixels * PerPixel;
}

inline QRect rect(int left, int top, int width, int height) {
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

inline void place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(rect(left, top, width, height));
}

// A control of the given class, named (its objectName) and placed in its parent; the
// arguments before the parent go to the class's constructor: control<QPushButton>(this,
// u"command1"_s, 2160, 0, 720, 975, caption).
template <class T, class... Args>
T* control(QWidget* parent, const QString& name, int left, int top, int width, int height,
           Args&&... args) {
    auto* widget = new T(std::forward<Args>(args)..., parent);
    widget->setObjectName(name);
    place(widget, left, top, width, height);
    return widget;
}

inline void resize(QWidget* widget, int width, int height) {
    widget->resize(toPixels(width), toPixels(height));
}

} // namespace velmora::twips
