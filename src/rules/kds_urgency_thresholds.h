#pragma once

// The thresholds live with the core records, where the register client reads them too.
#include "core/utils/kds_urgency_thresholds.h"
