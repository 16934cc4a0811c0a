#pragma once

#include <functional>

class QWidget;

namespace velmora::program {

// Runs then() once the window's first frame has been drawn, its children included: from the
// event loop, after that round of painting has been flushed to the screen. Callbacks of one
// window run in the order they were given.
void afterFirstFrame(QWidget* window, std::function<void()> then);

} // namespace velmora::program
