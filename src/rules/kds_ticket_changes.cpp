#include "rules/kds_ticket_changes.h"

#include "rules/kds_board_logic.h"

#include <QHash>

#include <algorithm>

namespace velta {

namespace {

// Two lines are the same dish when they name the same product: its id when the register sent one, else
// its reference, else its label.
QString productKey(const KitchenOrderItem& line) {
    if (line.productId != 0) {
        return QStringLiteral("id:") + QString::number(line.productId);
    }
    if (const QString ref = line.productRef.trimmed(); !ref.isEmpty()) {
        return QStringLiteral("ref:") + ref;
    }
    return QStringLiteral("label:") + line.productLabel.trimmed();
}

QHash<QString, int> idCounts(const QList<KitchenOrderItem>& lines) {
    QHash<QString, int> counts;
    for (const KitchenOrderItem& line : lines) {
        if (const QString id = line.id.trimmed(); !id.isEmpty()) {
            ++counts[id];
        }
    }
    return counts;
}

QStringList cleanModifiers(const QStringList& modifiers) {
    QStringList out;
    for (const QString& modifier : modifiers) {
        if (const QString text = modifier.trimmed(); !text.isEmpty()) {
            out.append(text);
        }
    }
    return out;
}

// `from` less `what`, counting repeats (two "sans sel" less one leaves one).
QStringList multisetMinus(const QStringList& from, QStringList what) {
    QStringList out;
    for (const QString& item : from) {
        if (const qsizetype at = what.indexOf(item); at >= 0) {
            what.removeAt(at);
        } else {
            out.append(item);
        }
    }
    return out;
}

QString noteOf(const KitchenOrderItem& line) {
    return line.notes ? line.notes->trimmed() : QString();
}

KdsLineMark compareLines(const KitchenOrderItem& before, const KitchenOrderItem& now) {
    KdsLineMark mark;
    // Compared as the card prints them: a difference the chip cannot show is no change to the cook.
    if (KdsBoardLogic::formatQuantity(before.quantity) != KdsBoardLogic::formatQuantity(now.quantity)) {
        mark.previousQuantity = before.quantity;
    }
    const QStringList was = cleanModifiers(before.modifiers);
    const QStringList is = cleanModifiers(now.modifiers);
    mark.addedModifiers = multisetMinus(is, was);
    mark.removedModifiers = multisetMinus(was, is);
    if (noteOf(before) != noteOf(now)) {
        mark.noteChanged = true;
        mark.previousNote = noteOf(before);
    }
    return mark;
}

} // namespace

bool KdsTicketChanges::any() const {
    return !removed.isEmpty() ||
           std::any_of(lines.cbegin(), lines.cend(), [](const KdsLineMark& mark) { return mark.any(); });
}

KdsTicketChanges diffKdsTicketLines(const QList<KitchenOrderItem>& firstSeen,
                                    const QList<KitchenOrderItem>& current) {
    // pairedWith[i]: the first-seen index paired with current line i, or -1.
    QList<qsizetype> pairedWith(current.size(), -1);
    QList<bool> seenUsed(firstSeen.size(), false);

    // By id, where the id names one line on each side.
    const QHash<QString, int> seenIds = idCounts(firstSeen);
    const QHash<QString, int> currentIds = idCounts(current);
    QHash<QString, qsizetype> seenIndexById;
    for (qsizetype j = 0; j < firstSeen.size(); ++j) {
        const QString id = firstSeen.at(j).id.trimmed();
        if (!id.isEmpty() && seenIds.value(id) == 1 && currentIds.value(id) == 1) {
            seenIndexById.insert(id, j);
        }
    }
    for (qsizetype i = 0; i < current.size(); ++i) {
        const auto found = seenIndexById.constFind(current.at(i).id.trimmed());
        if (found == seenIndexById.cend()) {
            continue;
        }
        // The same id on another product is another dish: left to the product pass (and unpaired there).
        if (productKey(firstSeen.at(*found)) == productKey(current.at(i))) {
            pairedWith[i] = *found;
            seenUsed[*found] = true;
        }
    }

    // The rest by product and position.
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (pairedWith.at(i) >= 0) {
            continue;
        }
        const QString key = productKey(current.at(i));
        const QString id = current.at(i).id.trimmed();
        for (qsizetype j = 0; j < firstSeen.size(); ++j) {
            if (seenUsed.at(j) || productKey(firstSeen.at(j)) != key) {
                continue;
            }
            // A line whose id was kept on another product is not paired again by product.
            if (!id.isEmpty() && id == firstSeen.at(j).id.trimmed() && seenIndexById.contains(id)) {
                continue;
            }
            pairedWith[i] = j;
            seenUsed[j] = true;
            break;
        }
    }

    KdsTicketChanges changes;
    changes.lines.reserve(current.size());
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (pairedWith.at(i) < 0) {
            KdsLineMark mark;
            mark.added = true;
            changes.lines.append(mark);
        } else {
            changes.lines.append(compareLines(firstSeen.at(pairedWith.at(i)), current.at(i)));
        }
    }
    for (qsizetype j = 0; j < firstSeen.size(); ++j) {
        if (!seenUsed.at(j)) {
            changes.removed.append(firstSeen.at(j));
        }
    }
    return changes;
}

} // namespace velta
