/*
 * Grades a ticket by its waiting time, after void notices and held tickets have been settled
 * whatever their age.
 */
#include "rules/kds_urgency.h"

#include "rules/kds_board_logic.h"

#include <algorithm>

namespace velta {

KdsUrgencyLevel resolveKdsUrgency(const KitchenOrder& order, const QDateTime& now, int urgentMinutes,
                                  int warningMinutes) {
    if (order.isVoidNotice) {
        return KdsUrgencyLevel::voidNotice;
    }
    if (order.status == KitchenStatus::held) {
        return KdsUrgencyLevel::held;
    }
    const qint64 elapsedMs = KdsBoardLogic::elapsedBetween(order.createdAt, now).count();
    if (elapsedMs < 0) {
        return KdsUrgencyLevel::normal; // created in the future: a clock skew with the register
    }
    const qint64 warning = std::max(warningMinutes, 1);
    // Never below warning: with warning 10 and urgent 5, urgent becomes 10.
    const qint64 urgent = std::max<qint64>(urgentMinutes, warning);
    const qint64 minutes = elapsedMs / 60000;
    if (minutes < warning) {
        return KdsUrgencyLevel::normal;
    }
    // Minutes are rounded down and urgent itself is included: with 10 and 15, 15:59 is still
    // attention and 16:00 is critique.
    return minutes <= urgent ? KdsUrgencyLevel::attention : KdsUrgencyLevel::critique;
}

} // namespace velta
