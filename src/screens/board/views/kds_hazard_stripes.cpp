#include "screens/board/views/kds_hazard_stripes.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace velta {

namespace {

constexpr qreal kStripeWidth = 14;
constexpr qreal kStripePeriod = 28;
// The pulse layer's opacity moves in eighths. Each change repaints the band's whole rectangle on the
// software renderer; following the animation's every frame did that 60 times a second per notice,
// while an eighth of the way from red to dark red is a shade the eye hardly tells from the next.
constexpr qreal kPulseSteps = 8;

} // namespace

// The band on the pulse colour, stacked over the owner and faded in by the pulse.
class KdsHazardStripes::PulseLayer : public QQuickPaintedItem {
public:
    explicit PulseLayer(KdsHazardStripes* owner)
        : QQuickPaintedItem(owner)
        , _owner(owner) {
        setAntialiasing(true);
        setOpaquePainting(false);
    }

    void paint(QPainter* painter) override {
        if (painter != nullptr && width() > 0 && height() > 0) {
            _owner->paintLayer(*painter, _owner->_pulseColor);
        }
    }

private:
    KdsHazardStripes* _owner;
};

KdsHazardStripes::KdsHazardStripes(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , _pulseLayer(new PulseLayer(this)) {
    setAntialiasing(true);
    setOpaquePainting(false);
    _pulseLayer->setOpacity(0);
    _pulseLayer->setVisible(false);
    // The layer covers the band; the painted-item cache repaints both only on a resize or here.
    connect(this, &QQuickItem::widthChanged, _pulseLayer, [this] { _pulseLayer->setWidth(width()); });
    connect(this, &QQuickItem::heightChanged, _pulseLayer, [this] { _pulseLayer->setHeight(height()); });
    connect(this, &KdsHazardStripes::appearanceChanged, this, [this] {
        update();
        _pulseLayer->update();
        _syncPulseLayer();
    });
    connect(this, &KdsHazardStripes::pulseChanged, this, &KdsHazardStripes::_syncPulseLayer);
}

void KdsHazardStripes::_syncPulseLayer() {
    const qreal stepped = std::round(_pulse * kPulseSteps) / kPulseSteps;
    const bool shown = _pulseColor.isValid() && stepped > 0;
    // Same values again are no-ops for the item: nothing is marked dirty between two steps.
    _pulseLayer->setVisible(shown);
    _pulseLayer->setOpacity(shown ? stepped : 0);
}

void KdsHazardStripes::setBaseColor(const QColor& color) {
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
    if (!qFuzzyCompare(1.0 + pulse, 1.0 + _pulse)) {
        _pulse = pulse;
        emit pulseChanged();
    }
}

void KdsHazardStripes::setTopRadius(qreal radius) {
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
    const qreal r = std::min({topRadius, rect.width() / 2, rect.height()});
    if (r > 0) {
        // Rounded top corners, square bottom: the band sits at the top of a rounded card.
        outline.moveTo(rect.bottomLeft());
        outline.lineTo(rect.left(), rect.top() + r);
        outline.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
        outline.lineTo(rect.right() - r, rect.top());
        outline.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
        outline.lineTo(rect.bottomRight());
        outline.closeSubpath();
    } else {
        outline.addRect(rect);
    }
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.fillRect(rect, base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(stripe);
    const qreal w = rect.width();
    const qreal h = rect.height();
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
    paintLayer(*painter, _baseColor);
}

void KdsHazardStripes::paintLayer(QPainter& painter, const QColor& base) {
    paintStripes(painter, QRectF(0, 0, width(), height()), base, _stripeColor, _topRadius);
}

} // namespace velta
