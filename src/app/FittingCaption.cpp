#include "app/FittingCaption.h"

#include <QFontMetrics>
#include <QLabel>

namespace velmora {

void fitToWidth(QLabel* label) {
    QFont font = label->font();
    const int width = label->contentsRect().width();
    for (qreal size = font.pointSizeF(); size > 4; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= width)
            break;
    }
    label->setFont(font);
}

} // namespace velmora
