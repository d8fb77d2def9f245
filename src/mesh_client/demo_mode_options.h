#pragma once

#include "core/models/floor_settings.h"
#include "core/utils/kds_urgency_thresholds.h"

#include <optional>

namespace velta {

// The settings demo mode starts with (`VeltaSatelliteClient::DemoModeOptions`); the kiosk ones are
// accepted and unused by this display.
struct SatelliteDemoModeOptions {
    int kdsWarningMinutes = kKdsDefaultWarningMinutes;
    int kdsUrgentMinutes = kKdsDefaultUrgentMinutes;
    bool kioskTpeEnabled = false;
    bool kioskAllowCounterPay = true;
    bool kioskRequireTentNumber = false;
    int kioskAutoResetSeconds = 45;
    std::optional<TableAccessConfig> tableAccessConfig;
    std::optional<WaiterPayConfig> waiterPayConfig;
};

} // namespace velta
