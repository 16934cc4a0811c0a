#include "app/Window.h"

#include "app/WindowRegistry.h"

#include <QCloseEvent>

namespace velmora {

Window::Window(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void Window::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
    registry().forget(this);
}

} // namespace velmora
