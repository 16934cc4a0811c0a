#include "app/WrappingButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace velmora {

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRect area = rect().adjusted(2, 1, -2, -1);
    QFont small = font();
    const qreal full = small.pointSizeF();
    const QStringList words = caption.split(u' ', Qt::SkipEmptyParts);
    for (qreal size = full; size >= full * 2 / 3; size -= 0.5) {
        small.setPointSizeF(size);
        const QFontMetrics metrics(small);
        const bool wordsFit = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return metrics.horizontalAdvance(word) <= area.width();
        });
        const bool linesFit =
            metrics.boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, caption).height() <=
            area.height();
        if (wordsFit && linesFit)
            break;
    }
    painter.setFont(small);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, caption);
}

} // namespace velmora
