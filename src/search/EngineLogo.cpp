/*
 * Paints a name made of coloured parts as one centred line. The joined text is measured at a trial
 * size of 100 pixels, the font is scaled from that, and the parts are then drawn side by side from
 * the left.
 */
#include "search/EngineLogo.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velmora::search {

EngineLogo::EngineLogo(QList<Part> parts, bool serif, QWidget* parent)
    : QWidget(parent)
    , parts_(std::move(parts))
    , serif_(serif) {}

QString EngineLogo::text() const {
    QString all;
    for (const Part& part : parts_)
        all += part.text;
    return all;
}

void EngineLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QFont font = this->font();
    font.setStyleHint(serif_ ? QFont::Serif : QFont::SansSerif);
    font.setFamily(serif_ ? QStringLiteral("serif") : QStringLiteral("sans-serif"));
    font.setBold(!serif_);
    font.setPixelSize(100);

    // Scale the name to fill the widget's width or height, whichever is reached first.
    const QString all = text();
    const QFontMetricsF reference(font);
    const qreal naturalWidth = reference.horizontalAdvance(all);
    // With no parts or only empty ones the width is zero; leaving here avoids dividing by it.
    if (naturalWidth <= 0)
        return;
    // If the name measures 250 by 120 at the trial size, a widget of 300 by 75 gives min(270 /
    // 250, 60 / 120) = 0.5, so a font of 50 pixels.
    const qreal scale = std::min(width() * 0.9 / naturalWidth, height() * 0.8 / reference.height());
    // Qt needs a pixel size above zero, even when the widget is tiny.
    font.setPixelSize(std::max(1, static_cast<int>(100 * scale)));
    painter.setFont(font);

    const QFontMetricsF metrics(font);
    qreal x = (width() - metrics.horizontalAdvance(all)) / 2;
    // drawText takes the baseline and not the top of the text, hence the added ascent.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    for (const Part& part : parts_) {
        painter.setPen(part.colour);
        painter.drawText(QPointF(x, baseline), part.text);
        x += metrics.horizontalAdvance(part.text);
    }
}

} // namespace velmora::search
