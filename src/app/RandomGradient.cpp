#include "app/RandomGradient.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace velmora::funcs {

namespace {

// A draw in [0, 1) in single precision: 24 random bits, every one of them exact in a float.
float draw(std::mt19937_64& generator) {
    return static_cast<float>(generator() >> 40) * 0x1p-24f;
}

// One channel: its start value, and its step per line towards the end value.
struct Channel {
    float start;
    float step;

    Channel(float from, int to, int extent)
        : start(from)
        , step(std::fabs(from - static_cast<float>(to)) / static_cast<float>(extent)) {
        if (static_cast<float>(to) < from)
            step = -step;
    }

    int at(int line) const {
        const float value = roundHalfEven(start + static_cast<float>(line) * step);
        return std::clamp(static_cast<int>(value), 0, 255);
    }
};

} // namespace

GradientDraws gradientDraws(std::uint64_t seed) {
    std::mt19937_64 generator(seed);
    GradientDraws draws;
    // Sequenced one by one: the order of the draws is part of the gradient.
    draws.selector = draw(generator);
    draws.startRed = draw(generator);
    draws.startGreen = draw(generator);
    draws.startBlue = draw(generator);
    draws.endRed = draw(generator);
    draws.endGreen = draw(generator);
    draws.endBlue = draw(generator);
    return draws;
}

GradientDraws gradientDrawsFromClock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return gradientDraws(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

float roundHalfEven(float value) {
    const float floor = std::floor(value);
    const float fraction = value - floor;
    if (fraction > 0.5f)
        return floor + 1;
    if (fraction < 0.5f)
        return floor;
    return std::fmod(floor, 2.0f) == 0 ? floor : floor + 1;
}

GradientLines PaintRandomGradient(const GradientDraws& draws, QSize inner) {
    GradientLines lines;
    const int selector = static_cast<int>(roundHalfEven(draws.selector * 10));
    lines.columns = selector >= 5;
    const int extent = lines.columns ? inner.width() : inner.height();
    if (extent <= 0)
        return lines;

    const auto endOf = [](float drawn) { return static_cast<int>(roundHalfEven(drawn * 255)); };
    const Channel red(draws.startRed * 255, endOf(draws.endRed), extent);
    const Channel green(draws.startGreen * 255, endOf(draws.endGreen), extent);
    const Channel blue(draws.startBlue * 255, endOf(draws.endBlue), extent);
    lines.colours.reserve(extent + 1);
    for (int i = 0; i <= extent; ++i)
        lines.colours.append(qRgb(red.at(i), green.at(i), blue.at(i)));
    return lines;
}

void paintGradient(QPainter& painter, const GradientLines& lines, QSize inner) {
    const int count = static_cast<int>(lines.colours.size());
    if (count == 0)
        return;
    // One pixel per line, stretched across the window in one go: line i from (i, 0) to
    // (i, height), or from (0, i) to (width, i), both ends drawn.
    QImage strip(lines.columns ? count : 1, lines.columns ? 1 : count, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i)
        strip.setPixel(lines.columns ? i : 0, lines.columns ? 0 : i, lines.colours[i]);
    const QRect target = lines.columns ? QRect(0, 0, count, inner.height() + 1)
                                       : QRect(0, 0, inner.width() + 1, count);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, strip);
    painter.restore();
}

} // namespace velmora::funcs
