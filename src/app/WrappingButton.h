#pragma once

#include <QPushButton>

namespace velmora {

// A push button whose caption wraps onto several lines when the button is too narrow for it;
// a caption that still does not fit (a word too wide, too many lines for the height) gets a
// smaller font, down to two thirds of its size.
class WrappingButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
