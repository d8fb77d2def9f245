/*
 * Paints a band of slanted stripes over a base colour that can be blended towards a pulse colour.
 * The setters store a value and emit one shared signal, which the constructor ties to a repaint;
 * paint then passes the current values to paintStripes. The drawing itself works from its
 * arguments alone.
 */
#include "kds/views/kds_hazard_stripes.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace velta {

namespace {

constexpr qreal kStripeWidth = 14;
// Twice the stripe width, so stripes and gaps are equally wide.
constexpr qreal kStripePeriod = 28;

} // namespace

KdsHazardStripes::KdsHazardStripes(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The area outside the rounded corners stays transparent, so the item must not claim to fill
    // its whole rectangle.
    setOpaquePainting(false);
    connect(this, &KdsHazardStripes::appearanceChanged, this, [this] { update(); });
}

void KdsHazardStripes::setBaseColor(const QColor& color) {
    // Setting an equal value emits nothing and so causes no repaint.
    if (color != _baseColor) {
        _baseColor = color;
        emit appearanceChanged();
    }
}

void KdsHazardStripes::setPulseColor(const QColor& color) {
    if (color != _pulseColor) {
        _pulseColor = color;
        emit appearanceChanged();
    }
}

void KdsHazardStripes::setStripeColor(const QColor& color) {
    if (color != _stripeColor) {
        _stripeColor = color;
        emit appearanceChanged();
    }
}

void KdsHazardStripes::setPulse(qreal pulse) {
    pulse = std::clamp(pulse, 0.0, 1.0);
    // qFuzzyCompare compares relative to the size of its operands and is of no use near 0, so both
    // sides are shifted by 1.
    if (!qFuzzyCompare(1.0 + pulse, 1.0 + _pulse)) {
        _pulse = pulse;
        emit appearanceChanged();
    }
}

void KdsHazardStripes::setTopRadius(qreal radius) {
    // Only negative values are cut here; the upper limit depends on the size and is applied in
    // paintStripes.
    radius = std::max(0.0, radius);
    if (!qFuzzyCompare(1.0 + radius, 1.0 + _topRadius)) {
        _topRadius = radius;
        emit appearanceChanged();
    }
}

QColor KdsHazardStripes::pulsedBase(const QColor& from, const QColor& to, qreal pulse) {
    if (!to.isValid() || pulse <= 0) {
        return from;
    }
    if (pulse >= 1) {
        return to;
    }
    // Linear blend, alpha included: from 0.2 to 0.6 at a pulse of 0.25 gives 0.3.
    const auto mix = [pulse](float a, float b) { return a + (b - a) * static_cast<float>(pulse); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

void KdsHazardStripes::paintStripes(QPainter& painter, const QRectF& rect, const QColor& base,
                                    const QColor& stripe, qreal topRadius) {
    painter.save();
    QPainterPath outline;
    // Two corners share the width but only one takes up the height. A radius of 30 on a band of
    // 100 by 20 becomes 20.
    const qreal r = std::min({topRadius, rect.width() / 2, rect.height()});
    if (r > 0) {
        // Rounded top corners, square bottom: the band sits at the top of a rounded card.
        outline.moveTo(rect.bottomLeft());
        outline.lineTo(rect.left(), rect.top() + r);
        // Qt counts angles anticlockwise from three o'clock, so this arc starts at the left (180)
        // and turns clockwise to the top.
        outline.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
        outline.lineTo(rect.right() - r, rect.top());
        outline.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
        outline.lineTo(rect.bottomRight());
        outline.closeSubpath();
    } else {
        outline.addRect(rect);
    }
    // Intersecting keeps a clip the caller has already set; restore() brings it back unchanged.
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.fillRect(rect, base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(stripe);
    const qreal w = rect.width();
    const qreal h = rect.height();
    // Each stripe moves right by h from bottom to top, so the first must start h left of the edge
    // to cover the top left corner. With h = 40 it spans -40 to -26 at the bottom and 0 to 14 at
    // the top. The clip cuts off whatever falls outside.
    for (qreal x = -h; x < w + h; x += kStripePeriod) {
        const QPolygonF band{
            QPointF(rect.left() + x, rect.top() + h),
            QPointF(rect.left() + x + kStripeWidth, rect.top() + h),
            QPointF(rect.left() + x + kStripeWidth + h, rect.top()),
            QPointF(rect.left() + x + h, rect.top()),
        };
        painter.drawPolygon(band);
    }
    painter.restore();
}

void KdsHazardStripes::paint(QPainter* painter) {
    if (painter == nullptr || width() <= 0 || height() <= 0) {
        return;
    }
    paintStripes(*painter, QRectF(0, 0, width(), height()), pulsedBase(_baseColor, _pulseColor, _pulse),
                 _stripeColor, _topRadius);
}

} // namespace velta
