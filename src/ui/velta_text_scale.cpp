/*
 * Turns the window size and the stored text-size setting into one scale factor. The setters and
 * the preferences signal lead to _update(), which recomputes the scale from both inputs.
 */
#include "ui/velta_text_scale.h"

#include "ui/kds_preferences_controller.h"

#include <algorithm>
#include <cmath>

namespace velta {

qreal VeltaTextScale::scaleForWindow(qreal width, qreal height) {
    const qreal shorter = std::min(width, height);
    // A shorter side that is not finite counts as small. 1280×720 gives 1.0, 1080×1920 gives 1.25,
    // and exactly 1300 already gives 1.5.
    if (!std::isfinite(shorter) || shorter < 900) {
        return 1.0;
    }
    return shorter < 1300 ? 1.25 : 1.5;
}

qreal VeltaTextScale::chooseScale(qreal width, qreal height, int storedPercent) {
    if (isStoredStep(storedPercent)) {
        return storedPercent / 100.0;
    }
    return scaleForWindow(width, height);
}

VeltaTextScale::VeltaTextScale(KdsPreferencesController* preferences, QObject* parent)
    : QObject(parent)
    , _preferences(preferences) {
    if (preferences != nullptr) {
        connect(preferences, &KdsPreferencesController::changed, this, &VeltaTextScale::_update);
    }
    _update();
}

void VeltaTextScale::setWindowWidth(qreal width) {
    if (width != _width) {
        _width = width;
        _update();
    }
}

void VeltaTextScale::setWindowHeight(qreal height) {
    if (height != _height) {
        _height = height;
        _update();
    }
}

void VeltaTextScale::_update() {
    // The QPointer turns null when the preferences object is destroyed; from then on the window
    // decides alone.
    const int stored = _preferences != nullptr ? _preferences->textScalePercent() : kAutomatic;
    const qreal next = chooseScale(_width, _height, stored);
    if (next != _scale) {
        _scale = next;
        emit changed();
    }
}

} // namespace velta
