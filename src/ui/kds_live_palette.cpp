/*
 * Keeps the colours on screen in an array indexed by role and blends them linearly from one
 * palette to another. setLight() freezes the current colours as the start, loads the target and
 * runs an animation from 0 to 1. Each value goes to _blendTo(), which recomputes every role and
 * then emits changed() once. After dispose() no step alters a colour or emits the signal.
 */
#include "ui/kds_live_palette.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>

namespace velta {

KdsLivePalette::KdsLivePalette(bool isLight, QObject* parent, Timings timings)
    : QObject(parent)
    , _timings(timings)
    , _isLight(isLight)
    , _current(_colorsOf(KdsSurfacePalette(isLight)))
    , _from(_current)
    , _to(_current)
    , _animation(new QVariantAnimation(this)) {
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    // Keeps the duration positive; for a setting of zero or less, setLight() skips the animation
    // altogether.
    _animation->setDuration(std::max(1, _timings.transitionMs));
    _animation->setEasingCurve(QEasingCurve::Linear);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _blendTo(value.toReal()); });
    // The last step lands exactly on the target whatever the timer's granularity.
    connect(_animation, &QVariantAnimation::finished, this, [this] { _blendTo(1.0); });
}

KdsLivePalette::~KdsLivePalette() = default;

bool KdsLivePalette::isTransitioning() const {
    return _animation->state() == QAbstractAnimation::Running;
}

void KdsLivePalette::setLight(bool isLight, bool animate) {
    // Asking for the palette already chosen does nothing, even while the blend towards it is still
    // running.
    if (_disposed || isLight == _isLight) {
        return;
    }
    _isLight = isLight;
    // Stopping midway does not emit finished(), so the old blend's closing step does not run.
    _animation->stop();
    // A transition that is cut short starts the next one from the colours on screen, not from the
    // palette it was heading to, so nothing jumps.
    _from = _current;
    _to = _colorsOf(KdsSurfacePalette(isLight));
    if (!animate || _timings.transitionMs <= 0) {
        _blendTo(1.0);
        return;
    }
    _animation->start();
}

void KdsLivePalette::dispose() {
    // Set before the stop, so that any signal the stop causes is already ignored.
    _disposed = true;
    _animation->stop();
}

QColor KdsLivePalette::headerBarColor(int urgencyLevel) const {
    const int last = static_cast<int>(KdsUrgencyLevel::voidNotice);
    // A level of -3 becomes 0, and one above voidNotice becomes voidNotice. The colour comes from
    // the chosen palette, so it switches at once instead of blending.
    const int level = std::clamp(urgencyLevel, 0, last);
    return palette().headerBarColor(static_cast<KdsUrgencyLevel>(level));
}

// Every role needs its line here: one left out would keep a default QColor, which is invalid.
KdsLivePalette::Colors KdsLivePalette::_colorsOf(const KdsSurfacePalette& palette) {
    const KdsThemeData theme = palette.toThemeData();
    Colors c;
    auto set = [&c](Role role, const QColor& color) { c[static_cast<std::size_t>(role)] = color; };
    set(Role::background, theme.scaffoldBackground);
    set(Role::surface, palette.surface());
    set(Role::band, palette.band());
    set(Role::line, palette.line());
    set(Role::strongLine, palette.strongLine());
    set(Role::mainInk, palette.mainInk());
    set(Role::secondaryInk, palette.secondaryInk());
    set(Role::mutedInk, palette.mutedInk());
    set(Role::doneInk, palette.doneInk());
    set(Role::neutralChip, palette.neutralChip());
    set(Role::idleButtonFill, palette.idleButtonFill());
    set(Role::disabledInk, palette.disabledInk());
    set(Role::modifierBg, palette.modifierBg());
    set(Role::modifierBorder, palette.modifierBorder());
    set(Role::modifierInk, palette.modifierInk());
    set(Role::exclusionFill, palette.exclusionFill());
    set(Role::exclusionBorder, palette.exclusionBorder());
    set(Role::exclusionInk, palette.exclusionInk());
    set(Role::tickedAllergenFill, palette.tickedAllergenFill());
    set(Role::tickedAllergenInk, palette.tickedAllergenInk());
    set(Role::messageBackground, theme.bottomMessage.background);
    set(Role::messageText, theme.bottomMessage.textColor);
    return c;
}

QColor KdsLivePalette::_lerp(const QColor& from, const QColor& to, qreal t) {
    // Going from 200 to 100 at 0.25 gives 175.
    auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

void KdsLivePalette::_blendTo(qreal t) {
    if (_disposed) {
        return;
    }
    const qreal clamped = std::clamp<qreal>(t, 0.0, 1.0);
    for (std::size_t i = 0; i < _current.size(); ++i) {
        // The end copies the target itself, so no rounding is left in the final colours.
        _current[i] = clamped >= 1.0 ? _to[i] : _lerp(_from[i], _to[i], clamped);
    }
    _safeNotifyListeners();
}

void KdsLivePalette::_safeNotifyListeners() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta
