#pragma once

#include "core/models/kitchen_order.h"
#include "rules/kds_urgency_level.h"

#include <QDateTime>

namespace velta {

// How late a ticket is at `now`. Void notices and held tickets have their own levels whatever their
// age. Otherwise the whole minutes since creation are compared with the thresholds: below the warning
// it is on time, up to and including the urgent minute it needs attention, past it it is critical. A
// warning below 1 counts as 1 and an urgent threshold below the warning counts as the warning.
KdsUrgencyLevel resolveKdsUrgency(const KitchenOrder& order, const QDateTime& now, int urgentMinutes,
                                  int warningMinutes);

} // namespace velta
