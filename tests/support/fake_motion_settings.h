#pragma once

#include "platform/motion_settings.h"

namespace velta::testing {

// The reduced-motion switch set by the test; counts how often the code under test asked.
class FakeMotionSettings : public MotionSettings {
public:
    explicit FakeMotionSettings(bool allowed = true)
        : allowed(allowed) {}

    bool animationsAllowed() const override;

    bool allowed;
    mutable int reads = 0;
};

} // namespace velta::testing
