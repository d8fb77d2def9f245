/*
 * Keeps the display choices in memory, saves changes to a store and announces them through one
 * signal. load() fills the fields from the store; a setter updates its field, emits changed(),
 * then writes. The sound choice is also pushed into the cue. With a null store, or one that throws
 * a std::exception, choices still work for the session.
 */
#include "ui/kds_preferences_controller.h"

#include "platform/preferences_store.h"
#include "ui/velta_sound_cue.h"

#include <exception>
#include <utility>

namespace velta {

KdsPreferencesController::KdsPreferencesController(std::shared_ptr<PreferencesStore> store,
                                                   std::shared_ptr<VeltaSoundCue> cue, QObject* parent)
    : QObject(parent)
    , _store(std::move(store))
    , _cue(std::move(cue)) {
    _applySound();
}

void KdsPreferencesController::load() {
    if (_disposed) {
        return;
    }
    const std::optional<bool> light = _readBool(lightModeKey);
    const std::optional<bool> sound = _readBool(soundEnabledKey);
    const std::optional<qint64> textScale = _readInt(textScaleKey);
    // Checked again so that a disposal during the reads leaves the fields and the cue untouched.
    if (_disposed) {
        return;
    }
    if (textScale.has_value()) {
        // Compared as 64-bit before the cast: 4294967396 would narrow to 100 and pass for an
        // offered size. A stored 110 gives 0, while a missing value keeps the current size.
        const bool offered = *textScale == 100 || *textScale == 125 || *textScale == 150;
        _textScalePercent = offered ? static_cast<int>(*textScale) : 0;
    }
    _lightMode = light.value_or(_lightMode);
    _soundEnabled = sound.value_or(_soundEnabled);
    _applySound();
    _safeNotify();
}

void KdsPreferencesController::setLightMode(bool value) {
    if (_disposed || value == _lightMode) {
        return;
    }
    _lightMode = value;
    _safeNotify();
    _write(lightModeKey, value);
}

void KdsPreferencesController::toggleLightMode() {
    setLightMode(!_lightMode);
}

void KdsPreferencesController::setSoundEnabled(bool value) {
    if (_disposed || value == _soundEnabled) {
        return;
    }
    _soundEnabled = value;
    // The cue is switched before the signal, so a slot that plays a sound already meets the new
    // setting.
    _applySound();
    _safeNotify();
    _write(soundEnabledKey, value);
}

void KdsPreferencesController::toggleSound() {
    setSoundEnabled(!_soundEnabled);
}

void KdsPreferencesController::setTextScalePercent(int percent) {
    // Normalised before the comparison, so 110 while the size is 0 counts as unchanged: no signal,
    // no store access.
    const int value = percent == 100 || percent == 125 || percent == 150 ? percent : 0;
    if (_disposed || value == _textScalePercent) {
        return;
    }
    _textScalePercent = value;
    _safeNotify();
    if (_store == nullptr) {
        return;
    }
    try {
        // 0 is kept as an absent key, which load() on a new controller leaves at the default 0.
        if (value == 0) {
            _store->remove(textScaleKey);
        } else {
            _store->setInt(textScaleKey, value);
        }
    } catch (const std::exception&) {
        // In effect for this session, not remembered.
    }
}

void KdsPreferencesController::dispose() {
    _disposed = true;
    // The null receiver and slot drop every connection to changed(), whoever made it.
    disconnect(this, &KdsPreferencesController::changed, nullptr, nullptr);
}

std::optional<bool> KdsPreferencesController::_readBool(const QString& key) const {
    if (_store == nullptr) {
        return std::nullopt;
    }
    try {
        return _store->getBool(key);
    } catch (const std::exception&) {
        // An unreadable store keeps the defaults: dark theme, sound on.
        return std::nullopt;
    }
}

std::optional<qint64> KdsPreferencesController::_readInt(const QString& key) const {
    if (_store == nullptr) {
        return std::nullopt;
    }
    try {
        return _store->getInt(key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void KdsPreferencesController::_write(const QString& key, bool value) {
    if (_store == nullptr) {
        return;
    }
    try {
        _store->setBool(key, value);
    } catch (const std::exception&) {
        // The choice stays in effect for this session; it is simply not remembered.
    }
}

void KdsPreferencesController::_applySound() {
    if (_cue != nullptr) {
        _cue->setEnabled(_soundEnabled);
    }
}

void KdsPreferencesController::_safeNotify() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta
