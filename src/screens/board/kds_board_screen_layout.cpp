// The board screen's part in keeping the board still under the finger and in telling what lies out
// of sight: the ghosts and tap guards after a bump, and the highlights of new tickets whose time runs
// while their cards are on screen.

#include "screens/board/kds_board_screen.h"

#include "mesh_client/velta_satellite_client.h"
#include "screens/board/kds_board_ghosts.h"
#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QTimer>

namespace velta {

void KdsBoardScreen::_dropHighlightsOfGoneTickets(const QList<KitchenOrder>& active) {
    // A highlight's time runs on screen only: one of a ticket that left unseen would never end.
    if (_newlyArrivedOrderIds.isEmpty()) {
        return;
    }
    QSet<QString> activeIds;
    for (const KitchenOrder& order : active) {
        activeIds.insert(order.id);
    }
    for (const QString& id : QSet<QString>(_newlyArrivedOrderIds)) {
        if (!activeIds.contains(id)) {
            if (QTimer* timer = _newlyArrivedTimers.take(id)) {
                timer->deleteLater();
            }
            _newlyArrivedOrderIds.remove(id);
            _highlightLeftMs.remove(id);
        }
    }
}

void KdsBoardScreen::_onCardOnScreen(const QString& orderId, bool onScreen) {
    QTimer* timer = _newlyArrivedTimers.value(orderId);
    if (timer == nullptr || _disposed) {
        return;
    }
    if (onScreen && !timer->isActive()) {
        timer->start(_highlightLeftMs.value(orderId, static_cast<int>(_timings.highlightDuration.count())));
    } else if (!onScreen && timer->isActive()) {
        _highlightLeftMs.insert(orderId, std::max(0, timer->remainingTime()));
        timer->stop();
    }
}

bool KdsBoardScreen::highlightRunning(const QString& orderId) const {
    const QTimer* timer = _newlyArrivedTimers.value(orderId);
    return timer != nullptr && timer->isActive();
}

void KdsBoardScreen::tapBumpOrder(const QString& orderId) {
    if (!_ghosts->isTapGuarded(orderId) && !isGhost(orderId)) {
        bumpOrder(orderId);
    }
}

void KdsBoardScreen::tapToggleItem(const QString& orderId, const QString& itemId) {
    if (!_ghosts->isTapGuarded(orderId) && !isGhost(orderId)) {
        toggleItem(orderId, itemId);
    }
}

void KdsBoardScreen::undoGhost(const QString& orderId) {
    if (_disposed || _client == nullptr || _ghosts->isTapGuarded(orderId) || !isGhost(orderId)) {
        return;
    }
    for (const KitchenOrder& order : _client->completedKitchenOrders()) {
        if (order.id == orderId) {
            _handleRecallOrder(order);
            return;
        }
    }
}

bool KdsBoardScreen::isGhost(const QString& orderId) const {
    const int row = _cards->rowOf(orderId);
    return row >= 0 && _cards->slotMarksAt(row).ghost;
}

bool KdsBoardScreen::isTapGuarded(const QString& orderId) const {
    return _ghosts->isTapGuarded(orderId);
}

QHash<QString, KdsSlotMarks> KdsBoardScreen::_placeGhosts(QList<KdsTicketCardInputs>& cards,
                                                          const CardInputsFor& inputsFor,
                                                          const QList<KitchenOrder>& orders) const {
    QHash<QString, KdsSlotMarks> marks;
    for (const QString& id : _ghosts->tapGuardedIds()) {
        marks[id].tapGuarded = true;
    }
    const QStringList previous = _cards->orderIds();
    QStringList wanted;
    wanted.reserve(cards.size());
    for (const KdsTicketCardInputs& card : std::as_const(cards)) {
        wanted.append(card.order.id);
    }
    // Only a card still standing on the board is kept: a ticket that left before its ghost time
    // ended, or one bumped from another station's board, does not come back.
    for (const QString& id : previous) {
        if (wanted.contains(id) || !_ghosts->ghostOrder(id).has_value()) {
            continue;
        }
        KitchenOrder order = *_ghosts->ghostOrder(id);
        bool canUndo = false;
        for (const KitchenOrder& served : orders) {
            if (served.id == id && _isFinished(served.status)) {
                order = served;
                canUndo = true;
                break;
            }
        }
        const int at = KdsBoardGhosts::keptPlace(previous, wanted, id);
        KdsTicketCardInputs card = inputsFor(order);
        card.highlighted = false;
        card.busy = true; // its buttons show as taken: the ghost's own undo is the way back
        cards.insert(at, std::move(card));
        wanted.insert(at, id);
        KdsSlotMarks& mark = marks[id];
        mark.ghost = true;
        mark.ghostText = KdsBoardLogic::bumpSuccessMessage(order, _ghosts->ghostTarget(id));
        mark.ghostCanUndo = canUndo;
    }
    return marks;
}

} // namespace velta
