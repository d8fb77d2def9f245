#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace velta {

class PreferencesStore;
class VeltaSoundCue;

// The display preferences of the board: light or dark theme and the sound switch. The sound switch is
// mirrored into the display's sound cue (when one is given), which consults it before playing anything.
class KdsPreferencesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_PROPERTY(bool lightMode READ lightMode NOTIFY changed)
    Q_PROPERTY(bool soundEnabled READ soundEnabled NOTIFY changed)
    Q_PROPERTY(int textScalePercent READ textScalePercent NOTIFY changed)

public:
    static inline const QString lightModeKey = QStringLiteral("velta_kds_light_mode");
    static inline const QString soundEnabledKey = QStringLiteral("velta_kds_sound_enabled");
    // 100, 125 or 150: the board's text size; absent or anything else: chosen from the window.
    static inline const QString textScaleKey = QStringLiteral("velta_kds_text_scale_percent");

    // Starts with the defaults (dark, sound on) and switches `cue` on.
    explicit KdsPreferencesController(std::shared_ptr<PreferencesStore> store,
                                      std::shared_ptr<VeltaSoundCue> cue = {}, QObject* parent = nullptr);

    bool lightMode() const { return _lightMode; }
    bool soundEnabled() const { return _soundEnabled; }
    int textScalePercent() const { return _textScalePercent; }
    bool isDisposed() const { return _disposed; }
    // The store itself, for the display's other settings read at start.
    std::shared_ptr<PreferencesStore> store() const { return _store; }

    // Reads both keys; a missing or unreadable value keeps the current one. Always notifies.
    void load();
    // Each setter does nothing when the value is unchanged; otherwise it updates, notifies, then writes.
    Q_INVOKABLE void setLightMode(bool value);
    Q_INVOKABLE void toggleLightMode();
    Q_INVOKABLE void setSoundEnabled(bool value);
    Q_INVOKABLE void toggleSound();
    // 100, 125 or 150 stores that size; any other value (0) goes back to the window's choice.
    Q_INVOKABLE void setTextScalePercent(int percent);
    // Every call after this one is ignored; listeners are released.
    void dispose();

signals:
    void changed();

private:
    std::optional<bool> _readBool(const QString& key) const;
    void _write(const QString& key, bool value);
    std::optional<qint64> _readInt(const QString& key) const;
    void _safeNotify();
    void _applySound();

    std::shared_ptr<PreferencesStore> _store;
    std::shared_ptr<VeltaSoundCue> _cue;
    bool _lightMode = false;
    bool _soundEnabled = true;
    int _textScalePercent = 0;
    bool _disposed = false;
};

} // namespace velta
