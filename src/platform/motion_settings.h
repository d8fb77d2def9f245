#pragma once

#include <memory>

namespace velta {

// Whether the platform lets applications animate (the reduced-motion setting). Cheap to call: the
// board asks once per card and second.
class MotionSettings {
public:
    virtual ~MotionSettings() = default;

    virtual bool animationsAllowed() const = 0;
};

// Windows: the "show animations in Windows" switch (SPI_GETCLIENTAREAANIMATION), read again whenever
// the system announces a settings change. Elsewhere animations are allowed.
std::shared_ptr<MotionSettings> createSystemMotionSettings();

} // namespace velta
