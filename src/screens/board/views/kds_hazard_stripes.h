#pragma once

// Diagonal warning stripes behind the header of a cancellation notice: the base colour, then 14-pixel
// stripes every 28 pixels leaning right at 45 degrees. The base pulses between `baseColor` (pulse 0)
// and `pulseColor` (pulse 1); QML animates `pulse` and stops it when the platform asks for reduced motion.
//
// Painting the stripes is far too slow to redo on every frame of the pulse with the software renderer,
// so the band is painted once per size and colour in two layers: this item on `baseColor`, and a child
// layer on `pulseColor` whose opacity is the pulse. Blending the two gives the interpolated base with
// the stripes over it, and the pulse only changes an opacity, in eighths, so that the renderer redraws
// the band a few times per beat rather than on every animation frame.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace velta {

class KdsHazardStripes : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor baseColor READ baseColor WRITE setBaseColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor pulseColor READ pulseColor WRITE setPulseColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stripeColor READ stripeColor WRITE setStripeColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal pulse READ pulse WRITE setPulse NOTIFY pulseChanged)
    // The card's corner radius: the stripes follow the rounded top corners of the card.
    Q_PROPERTY(qreal topRadius READ topRadius WRITE setTopRadius NOTIFY appearanceChanged)

public:
    explicit KdsHazardStripes(QQuickItem* parent = nullptr);

    QColor baseColor() const { return _baseColor; }
    void setBaseColor(const QColor& color);
    QColor pulseColor() const { return _pulseColor; }
    void setPulseColor(const QColor& color);
    QColor stripeColor() const { return _stripeColor; }
    void setStripeColor(const QColor& color);
    qreal pulse() const { return _pulse; }
    void setPulse(qreal pulse);
    qreal topRadius() const { return _topRadius; }
    void setTopRadius(qreal radius);

    // The base colour at this point of the pulse: linear from `from` (0) to `to` (1); an invalid `to`
    // means no pulse.
    static QColor pulsedBase(const QColor& from, const QColor& to, qreal pulse);
    // Fills `rect` with `base` and paints the stripes over it, clipped to the rectangle (with its top
    // corners rounded by `topRadius`).
    static void paintStripes(QPainter& painter, const QRectF& rect, const QColor& base, const QColor& stripe,
                             qreal topRadius = 0);

    void paint(QPainter* painter) override;

signals:
    // Colours or shape: both layers repaint.
    void appearanceChanged();
    // Only the opacity of the pulse layer follows; nothing repaints.
    void pulseChanged();

protected:
    // Paints one layer of the band on `base`; every repaint of either layer goes through here.
    virtual void paintLayer(QPainter& painter, const QColor& base);

private:
    class PulseLayer;
    friend class PulseLayer;

    void _syncPulseLayer();

    PulseLayer* _pulseLayer = nullptr;
    QColor _baseColor;
    QColor _pulseColor;
    QColor _stripeColor;
    qreal _pulse = 0;
    qreal _topRadius = 0;
};

} // namespace velta
