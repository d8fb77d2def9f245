#pragma once

// What changed on a ticket since the station first saw it: the lines the board remembered when the
// ticket first appeared against the lines the register sent last. Pure: the board keeps the remembered
// lines, the card draws the marks.
//
// Lines are paired by line id when an id is present exactly once on each side. The lines left over
// (no id, an id used twice, an id that appears on one side only) are paired by product in order of
// position: the k-th remaining line of a product now goes with the k-th remaining line of that product
// first seen. A register that renumbers a line when the waiter edits it therefore shows "MODIFIÉ" or
// "2 → 3" on the dish rather than one dish struck out and the same dish added, which is what the cook
// needs to plate correctly. A line id kept while the product changed is a different dish: the old one is
// removed and the new one added. A line's status (ticked, ready) is the kitchen's own work, never a
// change.

#include "core/models/kitchen_order.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velta {

struct KdsLineMark {
    bool added = false;
    std::optional<double> previousQuantity; // set when the quantity differs from the one first seen
    QStringList addedModifiers;             // in the current line, not in the one first seen
    QStringList removedModifiers;           // in the one first seen, not in the current line
    bool noteChanged = false;
    std::optional<QString> previousNote; // the note first seen, when it changed (empty when none)

    bool modifiersOrNoteChanged() const {
        return !addedModifiers.isEmpty() || !removedModifiers.isEmpty() || noteChanged;
    }
    bool any() const { return added || previousQuantity.has_value() || modifiersOrNoteChanged(); }

    friend bool operator==(const KdsLineMark&, const KdsLineMark&) = default;
};

struct KdsTicketChanges {
    QList<KdsLineMark> lines;        // one per current line, in the same order
    QList<KitchenOrderItem> removed; // first-seen lines gone from the ticket, in first-seen order

    bool any() const;
    friend bool operator==(const KdsTicketChanges&, const KdsTicketChanges&) = default;
};

KdsTicketChanges diffKdsTicketLines(const QList<KitchenOrderItem>& firstSeen,
                                    const QList<KitchenOrderItem>& current);

} // namespace velta
