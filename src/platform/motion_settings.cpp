/*
 * Answers whether animations may run, from a cached system setting on Windows and with a fixed yes
 * elsewhere. The Windows class registers itself as a native event filter, which refreshes the
 * cached value while the application handles messages, and takes itself out again when destroyed.
 */
#include "platform/motion_settings.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <windows.h>
#endif

namespace velta {

namespace {

#ifdef Q_OS_WIN

bool readClientAreaAnimation() {
    BOOL enabled = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0)) {
        return true; // unknown: keep the default
    }
    return enabled != FALSE;
}

// Caches the switch and reads it again on WM_SETTINGCHANGE, so that asking is free.
class WindowsMotionSettings final : public MotionSettings, public QAbstractNativeEventFilter {
public:
    WindowsMotionSettings()
        : _allowed(readClientAreaAnimation()) {
        // Without an application object there is nothing to register with, and the value read at
        // construction stays for good. Create the application first.
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            _installed = true;
        }
    }

    ~WindowsMotionSettings() override {
        // The application may be destroyed before this object, so the instance is looked up again
        // instead of being kept.
        if (_installed && QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }

    bool animationsAllowed() const override { return _allowed; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        Q_UNUSED(result);
        // For this event type Qt passes a pointer to an MSG, so the type is tested before the
        // cast.
        if (eventType == "windows_generic_MSG" && message != nullptr) {
            const MSG* msg = static_cast<const MSG*>(message);
            // Many settings share this message; the switch is read again whichever of them
            // changed.
            if (msg->message == WM_SETTINGCHANGE) {
                _allowed = readClientAreaAnimation();
            }
        }
        return false; // never swallow the message
    }

private:
    bool _allowed;
    bool _installed = false;
};

#else

class DefaultMotionSettings final : public MotionSettings {
public:
    bool animationsAllowed() const override { return true; }
};

#endif

} // namespace

std::shared_ptr<MotionSettings> createSystemMotionSettings() {
#ifdef Q_OS_WIN
    return std::make_shared<WindowsMotionSettings>();
#else
    return std::make_shared<DefaultMotionSettings>();
#endif
}

} // namespace velta
