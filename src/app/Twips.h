#pragma once

#include <QRect>
#include <QWidget>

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

inline void resize(QWidget* widget, int width, int height) {
    widget->resize(toPixels(width), toPixels(height));
}

} // namespace velmora::twips
