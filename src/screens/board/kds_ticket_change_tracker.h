#pragma once

// What the board remembers of each active ticket for its change marks: the lines the station first saw
// it with, what changed since (as of the last rebuild) and when the station's own lines last changed.
// In memory only, so a restart starts from what it sees first, and bounded to the active tickets.

#include "core/models/kitchen_order.h"
#include "rules/kds_ticket_changes.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velta {

class KdsTicketChangeTracker {
public:
    // What one card shows: the station's marks, and the time of the last change (none: no mark).
    struct Shown {
        KdsTicketChanges changes;
        std::optional<QDateTime> changedAt;
    };

    // Remembers the tickets that appear, forgets those no longer active, and works out what changed on
    // the others. True when a change of the station's own lines came in (the board plays its cue).
    bool track(const QList<KitchenOrder>& active, KitchenStation station, const QDateTime& now);
    Shown shownFor(const KitchenOrder& order, KitchenStation station) const;
    // What changed on a ticket, unacknowledged (nothing when unknown).
    KdsTicketChanges changes(const QString& orderId) const;
    // The ticket as it is now becomes the first seen; false for an unknown ticket.
    bool acknowledge(const QString& orderId, const QList<KitchenOrderItem>& current);
    int size() const { return static_cast<int>(_seen.size()); }

private:
    struct SeenTicket {
        QList<KitchenOrderItem> firstSeen;
        // The lines the last diff was made from: a ticket whose lines did not change since (in a rush,
        // nearly all of them) is not diffed again.
        QList<KitchenOrderItem> lastDiffed;
        KdsTicketChanges changes;           // against firstSeen, as of the last rebuild
        std::optional<QDateTime> changedAt; // the last change of the station's lines, unacknowledged
    };
    QHash<QString, SeenTicket> _seen;
};

} // namespace velta
