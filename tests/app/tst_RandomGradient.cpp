#include "app/RandomGradient.h"
#include "support/Warnings.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace velmora::funcs;

namespace {

GradientDraws draws(float selector, std::array<float, 6> colours) {
    return {selector, colours[0], colours[1], colours[2], colours[3], colours[4], colours[5]};
}

} // namespace

class RandomGradientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void roundsHalvesToEven_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("rounded");
        for (const auto& [value, rounded] : {std::pair{0.5f, 0.f},
                                             {1.5f, 2.f},
                                             {2.5f, 2.f},
                                             {4.5f, 4.f},
                                             {5.5f, 6.f},
                                             {254.5f, 254.f},
                                             {3.4999f, 3.f},
                                             {3.5001f, 4.f},
                                             {7.f, 7.f}})
            QTest::addRow("%g", double(value)) << value << rounded;
    }

    void roundsHalvesToEven() {
        QFETCH(float, value);
        QFETCH(float, rounded);
        QCOMPARE(roundHalfEven(value), rounded);
    }

    void selectorChoosesRowsOrColumns_data() {
        QTest::addColumn<float>("selector");
        QTest::addColumn<bool>("columns");
        // 0.45 × 10 is 4.5 in single precision, which rounds to 4.
        for (const auto& [selector, columns] : {std::pair{0.f, false},
                                                {0.35f, false},
                                                {0.449f, false},
                                                {0.45f, false},
                                                {0.4501f, true},
                                                {0.5f, true},
                                                {0.99f, true}})
            QTest::addRow("%g", double(selector)) << selector << columns;
    }

    void selectorChoosesRowsOrColumns() {
        QFETCH(float, selector);
        QFETCH(bool, columns);
        const GradientLines lines =
            PaintRandomGradient(draws(selector, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}), {300, 200});
        QCOMPARE(lines.columns, columns);
        QCOMPARE(lines.colours.size(), (columns ? 300 : 200) + 1);
    }

    void runsFromTheStartToTheEndColour() {
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            const GradientDraws d = gradientDraws(seed);
            for (const float drawn : {d.selector, d.startRed, d.startGreen, d.startBlue, d.endRed,
                                      d.endGreen, d.endBlue})
                QVERIFY(drawn >= 0 && drawn < 1);
            const QSize inner(int(seed % 7) * 97 + 1, int(seed % 5) * 61 + 1);
            const GradientLines lines = PaintRandomGradient(d, inner);
            const auto channel = [](float drawn) { return int(roundHalfEven(drawn * 255)); };
            QCOMPARE(lines.colours.first(),
                     qRgb(channel(d.startRed), channel(d.startGreen), channel(d.startBlue)));
            QCOMPARE(lines.colours.last(),
                     qRgb(channel(d.endRed), channel(d.endGreen), channel(d.endBlue)));
            // Red, green and blue, by their place in the colour.
            for (const int shift : {16, 8, 0}) {
                const auto part = [shift](QRgb rgb) { return int(rgb >> shift) & 0xFF; };
                const int direction = part(lines.colours.last()) - part(lines.colours.first());
                for (qsizetype i = 1; i < lines.colours.size(); ++i) {
                    const int change = part(lines.colours[i]) - part(lines.colours[i - 1]);
                    QVERIFY2(change * direction >= 0,
                             qPrintable(QStringLiteral("seed %1 line %2").arg(seed).arg(i)));
                }
            }
        }
    }

    void sameSeedSameGradient() {
        const GradientLines a = PaintRandomGradient(gradientDraws(42), {120, 80});
        const GradientLines b = PaintRandomGradient(gradientDraws(42), {120, 80});
        QCOMPARE(a.colours, b.colours);
        QVERIFY(PaintRandomGradient(gradientDraws(43), {120, 80}).colours != a.colours);
    }

    void extentZeroDrawsNothing() {
        const std::array<float, 6> colours{0.9f, 0.1f, 0.5f, 0.2f, 0.8f, 0.4f};
        QVERIFY(PaintRandomGradient(draws(0.9f, colours), {0, 50}).colours.isEmpty());
        QVERIFY(PaintRandomGradient(draws(0.1f, colours), {50, 0}).colours.isEmpty());
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintGradient(painter, PaintRandomGradient(draws(0.9f, colours), {0, 10}), {20, 10});
        painter.end();
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    }

    void paintsOneLinePerColumn() {
        QImage image(30, 10, QImage::Format_RGB32);
        const GradientLines lines =
            PaintRandomGradient(draws(0.7f, {0.f, 0.f, 0.f, 1.f / 255 * 30, 0.f, 0.f}), {30, 10});
        QPainter painter(&image);
        paintGradient(painter, lines, image.size());
        painter.end();
        for (int x = 0; x < 30; ++x) {
            QCOMPARE(image.pixel(x, 0), lines.colours[x]);
            QCOMPARE(image.pixel(x, 9), lines.colours[x]);
        }
        QCOMPARE(qRed(lines.colours[29]), 29);
    }
};

QTEST_GUILESS_MAIN(RandomGradientTest)
#include "tst_RandomGradient.moc"
