// The warning stripes of a cancellation notice: 14-pixel stripes every 28 pixels leaning right at 45
// degrees over the base colour, nothing painted outside the band, the rounded top corners left clear,
// the base colour of the pulse, and a pulse that blends cached layers instead of repainting.

#include "screens/board/views/kds_hazard_stripes.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using velta::KdsHazardStripes;

namespace {

const QColor kBase = QColor::fromRgba(0xFFDC2626);
const QColor kStripe = QColor::fromRgba(0xFF000000);
const QColor kOutside = QColor::fromRgba(0xFF00FF00);

// The band painted into a larger image, offset by (ox, oy), so that spills outside would show.
QImage paintBand(int w, int h, int ox, int oy, qreal radius = 0) {
    QImage image(w + 2 * ox, h + 2 * oy, QImage::Format_ARGB32);
    image.fill(kOutside);
    QPainter painter(&image);
    KdsHazardStripes::paintStripes(painter, QRectF(ox, oy, w, h), kBase, kStripe, radius);
    return image;
}

// Counts the repaints of both layers.
class CountingStripes : public KdsHazardStripes {
public:
    using KdsHazardStripes::KdsHazardStripes;
    int paints = 0;

protected:
    void paintLayer(QPainter& painter, const QColor& base) override {
        ++paints;
        KdsHazardStripes::paintLayer(painter, base);
    }
};

struct StripesWindow {
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    CountingStripes* stripes = nullptr;

    StripesWindow() {
        window->setColor(kOutside);
        window->resize(200, 40);
        stripes = new CountingStripes(window->contentItem());
        stripes->setSize(QSizeF(200, 40));
        stripes->setBaseColor(kBase);
        stripes->setPulseColor(QColor::fromRgba(0xFF991B1B));
        stripes->setStripeColor(QColor(0, 0, 0, 41));
        window->show();
    }

    QImage frame() const { return window->grabWindow(); }
};

bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestKdsHazardStripes : public QObject {
    Q_OBJECT

private slots:
    // In band coordinates, a stripe starting at x on the bottom edge reaches x + h on the top edge.
    // With h = 40 the stripes cross the bottom edge at [-40 + 28k, -26 + 28k): [16, 30), [44, 58)...
    void stripesLeanRightEvery28Pixels_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("stripe");
        QTest::newRow("bottom, in a stripe") << 22 << 38 << true;
        QTest::newRow("bottom, between stripes") << 37 << 38 << false;
        QTest::newRow("bottom, next stripe") << 50 << 38 << true;
        QTest::newRow("top, shifted right by the height") << 22 + 38 << 1 << true;
        QTest::newRow("top, between") << 37 + 38 << 1 << false;
        QTest::newRow("middle") << 22 + 20 << 19 << true;
        QTest::newRow("middle, between") << 37 + 20 << 19 << false;
        QTest::newRow("left edge is covered too") << 2 << 38 << true; // the stripe from x = -12
    }

    void stripesLeanRightEvery28Pixels() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, stripe);
        const QImage image = paintBand(200, 40, 0, 0);
        QCOMPARE(image.pixelColor(x, y), stripe ? kStripe : kBase);
    }

    void nothingIsPaintedOutsideTheBand() {
        const QImage image = paintBand(120, 30, 20, 10);
        for (int x = 0; x < image.width(); ++x) {
            QCOMPARE(image.pixelColor(x, 5), kOutside);                  // above
            QCOMPARE(image.pixelColor(x, image.height() - 5), kOutside); // below
        }
        for (int y = 0; y < image.height(); ++y) {
            QCOMPARE(image.pixelColor(5, y), kOutside);                 // left
            QCOMPARE(image.pixelColor(image.width() - 5, y), kOutside); // right
        }
    }

    void roundedTopCornersStayClear() {
        const QImage image = paintBand(120, 40, 0, 0, 12);
        QCOMPARE(image.pixelColor(0, 0), kOutside);
        QCOMPARE(image.pixelColor(119, 0), kOutside);
        QVERIFY(image.pixelColor(0, 39) != kOutside); // square bottom corners
        QVERIFY(image.pixelColor(119, 39) != kOutside);
    }

    void baseColourOfThePulse_data() {
        QTest::addColumn<qreal>("pulse");
        QTest::addColumn<QColor>("to");
        QTest::addColumn<QColor>("expected");
        const QColor red = QColor::fromRgba(0xFFDC2626);
        const QColor darkRed = QColor::fromRgba(0xFF991B1B);
        QTest::newRow("rest") << 0.0 << darkRed << red;
        QTest::newRow("peak") << 1.0 << darkRed << darkRed;
        QTest::newRow("halfway") << 0.5 << darkRed << QColor(0xBA, 0x20, 0x20);
        QTest::newRow("no pulse colour") << 0.7 << QColor() << red;
    }

    void baseColourOfThePulse() {
        QFETCH(qreal, pulse);
        QFETCH(QColor, to);
        QFETCH(QColor, expected);
        const QColor base = KdsHazardStripes::pulsedBase(QColor::fromRgba(0xFFDC2626), to, pulse);
        QVERIFY2(qAbs(base.red() - expected.red()) <= 1 && qAbs(base.green() - expected.green()) <= 1 &&
                     qAbs(base.blue() - expected.blue()) <= 1,
                 qPrintable(base.name()));
    }

    // Any colour or shape change repaints; the same value again does not; the pulse never does.
    void repaintsWhenItsLookChanges() {
        KdsHazardStripes stripes;
        QSignalSpy spy(&stripes, &KdsHazardStripes::appearanceChanged);
        QSignalSpy pulseSpy(&stripes, &KdsHazardStripes::pulseChanged);
        stripes.setBaseColor(kBase);
        stripes.setStripeColor(kStripe);
        stripes.setPulseColor(Qt::darkRed);
        stripes.setPulse(0.5);
        stripes.setTopRadius(12);
        QCOMPARE(spy.count(), 4);
        QCOMPARE(pulseSpy.count(), 1);
        stripes.setBaseColor(kBase);
        stripes.setPulse(0.5);
        QCOMPARE(spy.count(), 4);
        QCOMPARE(pulseSpy.count(), 1);
        stripes.setPulse(3); // clamped
        QCOMPARE(stripes.pulse(), 1.0);
    }

    // The pulse layer follows the pulse in eighths: the animation's frames between two steps leave the
    // scene untouched, so the renderer redraws the band a few times per beat, not on every frame.
    void pulseMovesTheLayerInSteps_data() {
        QTest::addColumn<qreal>("pulse");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<bool>("visible");
        QTest::newRow("rest") << 0.0 << 0.0 << false;
        QTest::newRow("below half a step") << 0.06 << 0.0 << false;
        QTest::newRow("first step") << 0.07 << 0.125 << true;
        QTest::newRow("halfway") << 0.5 << 0.5 << true;
        QTest::newRow("near the peak") << 0.97 << 1.0 << true;
    }

    void pulseMovesTheLayerInSteps() {
        QFETCH(qreal, pulse);
        QFETCH(qreal, opacity);
        QFETCH(bool, visible);
        KdsHazardStripes stripes;
        stripes.setPulseColor(Qt::darkRed);
        QCOMPARE(stripes.childItems().size(), 1);
        QQuickItem* layer = stripes.childItems().constFirst();
        stripes.setPulse(pulse);
        QCOMPARE(layer->opacity(), opacity);
        QCOMPARE(layer->isVisible(), visible);
        QCOMPARE(stripes.pulse(), pulse);

        // Frames within the same step: the layer does not change.
        QSignalSpy opacitySpy(layer, &QQuickItem::opacityChanged);
        QSignalSpy visibleSpy(layer, &QQuickItem::visibleChanged);
        for (const qreal nudge : {0.01, -0.01, 0.02}) {
            stripes.setPulse(std::clamp(opacity + nudge, 0.0, 1.0));
        }
        QCOMPARE(opacitySpy.count(), 0);
        QCOMPARE(visibleSpy.count(), 0);
    }

    // On screen, the frames of the pulse show the interpolated base (between the stripes and under
    // them) while the band itself is painted only once.
    void pulseFramesBlendWithoutRepainting_data() {
        QTest::addColumn<qreal>("pulse");
        QTest::newRow("rest") << 0.0;
        QTest::newRow("a quarter") << 0.25;
        QTest::newRow("halfway") << 0.5;
        QTest::newRow("peak") << 1.0;
    }

    void pulseFramesBlendWithoutRepainting() {
        QFETCH(qreal, pulse);
        StripesWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        (void)w.frame();
        const int paintsAtRest = w.stripes->paints;
        QVERIFY(paintsAtRest >= 1);
        for (const qreal step : {0.1, 0.6, 0.9, 0.3}) { // frames of the running animation
            w.stripes->setPulse(step);
            (void)w.frame();
        }
        w.stripes->setPulse(pulse);
        const QImage image = w.frame();
        // The pulse layer is painted at most once, on its first frame; the rest only blends.
        QVERIFY2(w.stripes->paints <= paintsAtRest + 1, qPrintable(QString::number(w.stripes->paints)));

        const QColor base = KdsHazardStripes::pulsedBase(kBase, QColor::fromRgba(0xFF991B1B), pulse);
        const QColor underStripe =
            QColor::fromRgbF(base.redF() * (1 - 41 / 255.0f), base.greenF() * (1 - 41 / 255.0f),
                             base.blueF() * (1 - 41 / 255.0f));
        const QColor between = image.pixelColor(37, 38);
        const QColor inStripe = image.pixelColor(22, 38);
        QVERIFY2(near(between, base), qPrintable(between.name() + QLatin1String(" vs ") + base.name()));
        QVERIFY2(near(inStripe, underStripe),
                 qPrintable(inStripe.name() + QLatin1String(" vs ") + underStripe.name()));
    }

    // A new colour repaints the cached band: the frame shows it.
    void colourChangeRepaintsTheCache() {
        StripesWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        (void)w.frame();
        const int before = w.stripes->paints;
        w.stripes->setBaseColor(QColor(Qt::blue));
        const QImage image = w.frame();
        QVERIFY(w.stripes->paints > before);
        QVERIFY2(near(image.pixelColor(37, 38), QColor(Qt::blue)),
                 qPrintable(image.pixelColor(37, 38).name()));
    }
};

QTEST_MAIN(TestKdsHazardStripes)
#include "tst_kds_hazard_stripes.moc"
