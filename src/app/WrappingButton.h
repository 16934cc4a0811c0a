#pragma once

#include <QPushButton>

namespace velmora {

// A push button whose caption wraps onto several lines when the button is too narrow for it;
// a caption that still does not fit (a word too wide, too many lines for the height) gets a
// smaller font, down to two thirds of its size.
class WrappingButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The font the caption is drawn in: the button's own, or the largest smaller one in which
    // it fits.
    QFont captionFont() const;
    // The caption, drawn in captionFont(), stands whole inside the button.
    bool captionFits() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect captionArea() const;
};

} // namespace velmora
