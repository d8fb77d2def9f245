#pragma once

#include "core/models/kitchen_order.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QTimer;

namespace velta {

struct KdsBoardGhostTimings {
    // How long a bumped ticket that left the board stays in its place before the board closes the gap.
    std::chrono::milliseconds ghostDuration{1500};
    // How long a bumped card's slot ignores taps: a wet finger's bounce lands well within it.
    std::chrono::milliseconds tapGuardDuration{600};
};

// What keeps the board still under the cook's finger after a bump. The bumped card's slot ignores taps
// for a moment, so that a bouncing second tap neither bumps the same ticket a second time nor the one
// that would take its place; and a ticket the bump sent off the board stays where it was, as a ghost
// with its new state and its undo, until the board reflows. Both start at the bump, each with its own
// timer; `changed` tells the board to rebuild when one ends.
class KdsBoardGhosts : public QObject {
    Q_OBJECT

public:
    using Timings = KdsBoardGhostTimings;

    explicit KdsBoardGhosts(Timings timings = {}, QObject* parent = nullptr);

    // A bump from this board: `order` as the card showed it, `target` the status it was sent to.
    void bumped(const KitchenOrder& order, KitchenStatus target);
    bool isTapGuarded(const QString& orderId) const { return _guards.contains(orderId); }
    QStringList tapGuardedIds() const { return _guards.keys(); }
    // The tickets bumped within the ghost time, and each as it was when bumped, with its new status.
    QStringList ghostIds() const { return _ghosts.keys(); }
    std::optional<KitchenOrder> ghostOrder(const QString& orderId) const;
    KitchenStatus ghostTarget(const QString& orderId) const;
    // Every timer stops; nothing is announced any more.
    void clear();

    // Where a card that is no longer wanted goes back among `wanted` to keep its place: after the
    // nearest card before it on the board (`previous`) that is still wanted, or first when none is.
    static int keptPlace(const QStringList& previous, const QStringList& wanted, const QString& orderId);

signals:
    void changed();

private:
    struct Ghost {
        KitchenOrder order;
        KitchenStatus target = KitchenStatus::served;
        QTimer* timer = nullptr; // child
    };

    QTimer* _startTimer(std::chrono::milliseconds duration, QHash<QString, QTimer*>* guards,
                        const QString& orderId);

    Timings _timings;
    QHash<QString, Ghost> _ghosts;
    QHash<QString, QTimer*> _guards; // children
};

} // namespace velta
