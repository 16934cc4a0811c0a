/*
 * Paints the button in two passes: the style draws it without text, then the caption is drawn over
 * it with word wrap. The font is found by trying smaller sizes against the same area and flags the
 * painting uses, so measuring and drawing agree. It is worked out anew at each paint.
 */
#include "app/WrappingButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace velmora {

namespace {

constexpr int TextFlags = Qt::AlignCenter | Qt::TextWordWrap;

bool fits(const QFont& font, const QRect& area, const QString& caption) {
    const QFontMetrics metrics(font);
    const QStringList words = caption.split(u' ', Qt::SkipEmptyParts);
    // Wrapping breaks between words, so one long word would stick out sideways while the height
    // still fits.
    const bool wordsFit = std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return metrics.horizontalAdvance(word) <= area.width();
    });
    return wordsFit && metrics.boundingRect(area, TextFlags, caption).height() <= area.height();
}

} // namespace

QRect WrappingButton::captionArea() const {
    return rect().adjusted(2, 1, -2, -1);
}

QFont WrappingButton::captionFont() const {
    QFont small = font();
    const qreal full = small.pointSizeF();
    // A 9 pt font tries 9, 8.5, 8 and so on down to 6, and 6 is returned even if nothing fits. A
    // font sized in pixels reports -1 here, so the loop does not run and the font stays unchanged.
    for (qreal size = full; size >= full * 2 / 3; size -= 0.5) {
        small.setPointSizeF(size);
        if (fits(small, captionArea(), text()))
            break;
    }
    return small;
}

bool WrappingButton::captionFits() const {
    return fits(captionFont(), captionArea(), text());
}

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.setFont(captionFont());
    painter.drawText(captionArea(), TextFlags, caption);
}

} // namespace velmora
