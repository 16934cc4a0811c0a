#pragma once

#include <QList>
#include <QRgb>
#include <QSize>
#include <cstdint>

class QPainter;

// funcs: the random two-colour gradient that a window paints on its background.
namespace velmora::funcs {

// The seven draws of one gradient, each in [0, 1), in the order they are taken: the
// direction, then red, green and blue of the start colour, then those of the end colour.
struct GradientDraws {
    float selector = 0;
    float startRed = 0;
    float startGreen = 0;
    float startBlue = 0;
    float endRed = 0;
    float endGreen = 0;
    float endBlue = 0;
};

// The draws of a generator seeded with seed.
GradientDraws gradientDraws(std::uint64_t seed);
// The draws of a generator seeded from the clock.
GradientDraws gradientDrawsFromClock();

// One line per pixel column (vertical lines) or per pixel row, line i at x = i or y = i,
// reaching across the whole inner size; colours[i] is its colour.
struct GradientLines {
    bool columns = false;
    QList<QRgb> colours;
};

// Rounds to the nearest integer, halves to the even neighbour.
float roundHalfEven(float value);

// The lines of the gradient for a window of this inner size in pixels. The selector chooses
// columns from 5 up and rows up to 4; the first line has the start colour, the line at the
// extent (the width for columns, the height for rows) the end colour, each channel stepping
// linearly in single precision between them. An extent of 0 gives no lines.
GradientLines PaintRandomGradient(const GradientDraws& draws, QSize inner);

// Draws the lines on a background of this inner size.
void paintGradient(QPainter& painter, const GradientLines& lines, QSize inner);

} // namespace velmora::funcs
