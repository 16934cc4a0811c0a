#include "app/Window.h"

#include <QCloseEvent>

namespace velmora {

Window::Window(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void Window::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

} // namespace velmora
