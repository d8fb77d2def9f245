/*
 * Runs two independent one-shot timers for each bumped ticket id, one behind the tap guard and one
 * behind the ghost. A timer that ends removes its own entry before `changed` is emitted, so a
 * listener that rebuilds at once no longer sees it.
 */
#include "screens/board/kds_board_ghosts.h"

#include <QTimer>

namespace velta {

KdsBoardGhosts::KdsBoardGhosts(Timings timings, QObject* parent)
    : QObject(parent)
    , _timings(timings) {}

void KdsBoardGhosts::bumped(const KitchenOrder& order, KitchenStatus target) {
    if (order.id.isEmpty()) {
        return;
    }
    // A second bump of the same ticket starts both times again.
    if (QTimer* guard = _guards.take(order.id)) {
        // Deleted later and not stopped, so the old timer may still fire once; the check in
        // `_startTimer` keeps it from removing its successor.
        guard->deleteLater();
    }
    _guards.insert(order.id, _startTimer(_timings.tapGuardDuration, &_guards, order.id));

    Ghost ghost = _ghosts.take(order.id);
    if (ghost.timer != nullptr) {
        ghost.timer->deleteLater();
    }
    ghost.order = order;
    ghost.order.status = target;
    ghost.target = target;
    ghost.timer = _startTimer(_timings.ghostDuration, nullptr, order.id);
    _ghosts.insert(order.id, ghost);
    emit changed();
}

std::optional<KitchenOrder> KdsBoardGhosts::ghostOrder(const QString& orderId) const {
    const auto it = _ghosts.constFind(orderId);
    return it != _ghosts.cend() ? std::optional<KitchenOrder>(it->order) : std::nullopt;
}

// An id without a ghost gives `served`, the default of an empty `Ghost`.
KitchenStatus KdsBoardGhosts::ghostTarget(const QString& orderId) const {
    return _ghosts.value(orderId).target;
}

void KdsBoardGhosts::clear() {
    for (QTimer* timer : std::as_const(_guards)) {
        timer->stop();
        timer->deleteLater();
    }
    _guards.clear();
    for (const Ghost& ghost : std::as_const(_ghosts)) {
        ghost.timer->stop();
        ghost.timer->deleteLater();
    }
    _ghosts.clear();
}

// With `previous` A, B, C, D and `wanted` A, D, card C skips B and finds A at 0, so it returns 1:
// A, C, D. An unknown id gives `at` = -1, the loop never runs and the result is 0.
int KdsBoardGhosts::keptPlace(const QStringList& previous, const QStringList& wanted,
                              const QString& orderId) {
    const qsizetype at = previous.indexOf(orderId);
    for (qsizetype i = at - 1; i >= 0; --i) {
        const qsizetype found = wanted.indexOf(previous.at(i));
        if (found >= 0) {
            return static_cast<int>(found + 1);
        }
    }
    return 0;
}

// A null `guards` means the timer belongs to a ghost.
QTimer* KdsBoardGhosts::_startTimer(std::chrono::milliseconds duration, QHash<QString, QTimer*>* guards,
                                    const QString& orderId) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, guards, orderId] {
        if (guards != nullptr) {
            if (guards->value(orderId) == timer) {
                guards->remove(orderId);
            }
        } else if (_ghosts.value(orderId).timer == timer) {
            _ghosts.remove(orderId);
        }
        timer->deleteLater();
        emit changed();
    });
    timer->start(duration);
    return timer;
}

} // namespace velta
