#include "screens/board/kds_ticket_change_tracker.h"

#include <QSet>

#include <iterator>
#include <utility>

namespace velta {

namespace {

bool concernsStation(const KitchenOrderItem& line, KitchenStation station) {
    return station == KitchenStation::all || line.station == station;
}

// The changes the station's own lines took; a card on another station shows none of them.
KdsTicketChanges changesForStation(const KitchenOrder& order, const KdsTicketChanges& changes,
                                   KitchenStation station) {
    KdsTicketChanges out;
    if (changes.lines.size() != order.items.size()) {
        return out;
    }
    out.lines = changes.lines;
    for (qsizetype i = 0; i < order.items.size(); ++i) {
        if (!concernsStation(order.items.at(i), station)) {
            out.lines[i] = KdsLineMark{};
        }
    }
    for (const KitchenOrderItem& gone : changes.removed) {
        if (concernsStation(gone, station)) {
            out.removed.append(gone);
        }
    }
    return out;
}

} // namespace

bool KdsTicketChangeTracker::track(const QList<KitchenOrder>& active, KitchenStation station,
                                   const QDateTime& now) {
    QSet<QString> activeIds;
    bool heard = false;
    for (const KitchenOrder& order : active) {
        activeIds.insert(order.id);
        auto seen = _seen.find(order.id);
        if (seen == _seen.end()) {
            // First sight (a new ticket, a recalled one, or any ticket after a restart): nothing changed.
            _seen.insert(order.id, SeenTicket{order.items, order.items, {}, std::nullopt});
            continue;
        }
        // Cheap while the client keeps the ticket unchanged: the lists share their storage.
        if (order.items == seen->lastDiffed) {
            continue;
        }
        seen->lastDiffed = order.items;
        // A snapshot or a resend rebuilds like any client change: only lines that differ from the
        // first-seen ones mark. The marks ignore line statuses, so the kitchen's own ticks never count.
        KdsTicketChanges changes = diffKdsTicketLines(seen->firstSeen, order.items);
        if (changes == seen->changes) {
            continue;
        }
        const KdsTicketChanges before = changesForStation(order, seen->changes, station);
        seen->changes = std::move(changes);
        const KdsTicketChanges after = changesForStation(order, seen->changes, station);
        if (!after.any()) {
            // Changed back to what the station first saw, or changed only elsewhere.
            seen->changedAt.reset();
        } else if (after != before) {
            seen->changedAt = now;
            heard = heard || !order.isVoidNotice;
        }
    }
    for (auto it = _seen.begin(); it != _seen.end();) {
        it = activeIds.contains(it.key()) ? std::next(it) : _seen.erase(it);
    }
    return heard;
}

KdsTicketChangeTracker::Shown KdsTicketChangeTracker::shownFor(const KitchenOrder& order,
                                                               KitchenStation station) const {
    const auto seen = _seen.constFind(order.id);
    if (seen == _seen.cend() || !seen->changedAt) {
        return {};
    }
    KdsTicketChanges shown = changesForStation(order, seen->changes, station);
    if (!shown.any()) {
        return {};
    }
    return {std::move(shown), seen->changedAt};
}

KdsTicketChanges KdsTicketChangeTracker::changes(const QString& orderId) const {
    const auto seen = _seen.constFind(orderId);
    return seen != _seen.cend() && seen->changedAt ? seen->changes : KdsTicketChanges{};
}

bool KdsTicketChangeTracker::acknowledge(const QString& orderId, const QList<KitchenOrderItem>& current) {
    const auto seen = _seen.find(orderId);
    if (seen == _seen.end()) {
        return false;
    }
    *seen = SeenTicket{current, current, {}, std::nullopt};
    return true;
}

} // namespace velta
