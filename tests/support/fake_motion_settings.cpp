/*
 * Answers from the test's own flag and counts each question.
 */
#include "support/fake_motion_settings.h"

namespace velta::testing {

bool FakeMotionSettings::animationsAllowed() const {
    ++reads;
    return allowed;
}

} // namespace velta::testing
