#pragma once

#include "app/Window.h"

#include <QRect>

class QTextEdit;

namespace velmora::pagetools {

// The HTML source window: one rich text box with the page's markup, tags, brace blocks and
// script blocks coloured. It opens at its stored place, kept inside the screen's visible area.
class Frmhtml final : public Window {
    Q_OBJECT
public:
    Frmhtml();

    // Replaces the whole text by the markup and colours it; the caret is at the start.
    void showSource(const QString& markup);

    QTextEdit* textBox() const { return Text1; }

private:
    QTextEdit* Text1 = nullptr;
};

// The window's rectangle moved (and, if it must, shrunk) so that it lies inside the visible
// area of the screen.
QRect keepInside(const QRect& wanted, const QRect& visible);

} // namespace velmora::pagetools
