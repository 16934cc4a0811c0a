#include "app/Window.h"

#include "app/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace velmora {

namespace {

// The frame the window system drew around the window; none until it has framed it.
QMargins frameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// A window's frame is known only once the window system has framed it: that of a program
// window already on screen stands for the frame of one about to be shown.
QMargins frameOfShownWindows(const QWidget* except) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window == except || !window->isVisible())
            continue;
        const QMargins frame = frameOf(window);
        if (!frame.isNull())
            return frame;
    }
    return {};
}

} // namespace

QRect placeInside(const QRect& client, const QMargins& frame, const QRect& available) {
    const QRect room = available.marginsRemoved(frame);
    QRect placed = client;
    placed.setWidth(std::max(1, std::min(placed.width(), room.width())));
    placed.setHeight(std::max(1, std::min(placed.height(), room.height())));
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    if (placed.left() < room.left())
        placed.moveLeft(room.left());
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    return placed;
}

Window::Window(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownBefore_)
        return;
    shownBefore_ = true;
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (screen == nullptr)
        screen = this->screen();
    if (screen == nullptr)
        return;
    const QMargins own = frameOf(this);
    const QMargins frame = own.isNull() ? frameOfShownWindows(this) : own;
    const QRect place = placeInside(geometry(), frame, screen->availableGeometry());
    if (place != geometry())
        setGeometry(place);
}

void Window::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
    registry().forget(this);
}

} // namespace velmora
