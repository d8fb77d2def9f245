/*
 * Turns the client's completed kitchen orders into list rows and passes a chosen order to the
 * recall handler. showKdsRecallDialog() builds the model and runs it in the dialog host; rebuild()
 * reads the client afresh, replaces the rows and then re-anchors the keyboard choice. A tap goes
 * through recall() and the Enter key through recallKeyChoice(), and both end in _handleRecall().
 * The set of running order ids is shared: recall() uses it to refuse a second start, and rebuild()
 * copies it into the "recalling" role.
 */
#include "screens/board/dialogs/kds_recall_dialog.h"

#include "mesh_client/velta_satellite_client.h"
#include "rules/kds_board_logic.h"
#include "screens/board/dialogs/kds_dialog_host.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <optional>

namespace velta {

namespace {

const QString kRowKeyPrefix = QStringLiteral("kds_recall_row_");
const QString kActionKeyPrefix = QStringLiteral("kds_recall_action_");

// Returns a copy, so the caller can keep the order across a suspended coroutine whatever happens
// to the client's list. A null client and an unknown id both give nullopt.
std::optional<KitchenOrder> completedOrder(const VeltaSatelliteClient* client, const QString& orderId) {
    if (client == nullptr) {
        return std::nullopt;
    }
    for (const KitchenOrder& order : client->completedKitchenOrders()) {
        if (order.id == orderId) {
            return order;
        }
    }
    return std::nullopt;
}

} // namespace

// The keys repeat the field names by hand. A field added to the struct reaches the callers of
// layoutFor() only once it is listed here too.
QVariantMap KdsRecallDialogLayout::toVariantMap() const {
    return {
        {QStringLiteral("narrow"), narrow},
        {QStringLiteral("stacked"), stacked},
        {QStringLiteral("isShort"), isShort},
        {QStringLiteral("maxWidth"), maxWidth},
        {QStringLiteral("maxHeight"), maxHeight},
        {QStringLiteral("edgeMarginH"), edgeMarginH},
        {QStringLiteral("edgeMarginV"), edgeMarginV},
        {QStringLiteral("borderWidth"), borderWidth},
        {QStringLiteral("radius"), radius},
        {QStringLiteral("headerIconSize"), headerIconSize},
        {QStringLiteral("titleFontSize"), titleFontSize},
        {QStringLiteral("iconClose"), iconClose},
        {QStringLiteral("listMargin"), listMargin},
        {QStringLiteral("rowSpacing"), rowSpacing},
        {QStringLiteral("rowPadding"), rowPadding},
        {QStringLiteral("rowTitleFontSize"), rowTitleFontSize},
        {QStringLiteral("summaryFontSize"), summaryFontSize},
        {QStringLiteral("buttonGap"), buttonGap},
        {QStringLiteral("emptyIconSize"), emptyIconSize},
    };
}

KdsRecallDialogModel::KdsRecallDialogModel(VeltaSatelliteClient* client, KdsRecallAction onRecall,
                                           QObject* parent)
    : KdsDialogModel(client, parent)
    , _onRecall(std::move(onRecall))
    , _rows(new KdsDialogRowModel({"id", "orderId", "rowKey", "actionKey", "title", "chipText", "isVoid",
                                   "timeText", "summary", "recalling"},
                                  this)) {
    // Comes last because it needs the row model and the empty choice to exist. Inside a
    // constructor the virtual call resolves to this class's own rebuild().
    rebuild();
}

// Fields not assigned here keep the struct's defaults. A 490 x 800 screen is narrow but not
// stacked; at 470 wide it is both.
KdsRecallDialogLayout KdsRecallDialogModel::layout(qreal screenWidth, qreal screenHeight) {
    KdsRecallDialogLayout l;
    l.narrow = screenWidth < 500;
    l.stacked = screenWidth < 480;
    l.isShort = screenHeight < 500;
    // Either a small width or a small height tightens the outer margins, while font and icon sizes
    // mostly follow the width. A 1024 x 480 screen gets 14 margins but keeps the 24 header icon.
    const bool tight = l.narrow || l.isShort;
    l.edgeMarginH = tight ? 14 : 28;
    l.edgeMarginV = tight ? 14 : 24;
    l.headerIconSize = l.narrow ? 21 : 24;
    l.titleFontSize = l.narrow ? 15 : 18;
    l.iconClose = l.narrow;
    l.listMargin = l.narrow ? 12 : 16;
    l.rowPadding = l.narrow ? 12 : 14;
    l.rowTitleFontSize = l.narrow ? 16.5 : 18;
    l.emptyIconSize = l.isShort ? 36 : 44;
    return l;
}

QVariantMap KdsRecallDialogModel::layoutFor(qreal screenWidth, qreal screenHeight) const {
    return layout(screenWidth, screenHeight).toVariantMap();
}

QString KdsRecallDialogModel::titleFor(int completedCount) {
    return tr("RAPPEL DE TICKETS SERVIS (%1)").arg(completedCount);
}

QString KdsRecallDialogModel::emptyTitle() {
    return tr("Aucun ticket terminé à rappeler");
}

QString KdsRecallDialogModel::emptyText() {
    return tr("Les commandes marquées « Servi » apparaissent ici pour un rappel instantané sur le "
              "tableau cuisine.");
}

QString KdsRecallDialogModel::closeLabel() {
    return tr("Fermer");
}

QString KdsRecallDialogModel::actionLabel() {
    return tr("Rappeler");
}

// Without a client the row list is set to empty, so the model shows its empty state instead of old
// tickets.
void KdsRecallDialogModel::rebuild() {
    if (!isOpen()) {
        return;
    }
    QList<QVariantMap> rows;
    if (const VeltaSatelliteClient* source = client()) {
        const QList<KitchenOrder> completed = source->completedKitchenOrders();
        rows.reserve(completed.size());
        for (const KitchenOrder& order : completed) {
            rows.append({
                {QStringLiteral("id"), order.id},
                {QStringLiteral("orderId"), order.id},
                {QStringLiteral("rowKey"), kRowKeyPrefix + order.id},
                {QStringLiteral("actionKey"), kActionKeyPrefix + order.id},
                {QStringLiteral("title"), KdsBoardLogic::formatOrderHeaderTitle(order)},
                {QStringLiteral("chipText"),
                 order.isVoidNotice ? tr("ANNULATION") : KdsBoardLogic::formatChannelLabel(order.orderType)},
                {QStringLiteral("isVoid"), order.isVoidNotice},
                {QStringLiteral("timeText"), KdsBoardLogic::formatLiveClock(order.createdAt)},
                {QStringLiteral("summary"), KdsBoardLogic::buildDishSummary(order)},
                {QStringLiteral("recalling"), _recallingIds.contains(order.id)},
            });
        }
    }
    _rows->setRows(rows);
    // Runs after setRows() because the lookup must see the new rows. If the chosen ticket is still
    // listed, only its position is refreshed, so a ticket arriving above it does not shift the
    // choice.
    if (!_keyChoice.isEmpty()) {
        const int at = _rows->indexOf(_keyChoice);
        if (at >= 0) {
            _keyChoiceRow = at;
        } else {
            // The remembered position picks the successor. With rows A, B, C and B chosen (row 1),
            // losing B leaves A, C and chooses C; losing C from row 2 gives min(2, 1) = 1 and
            // chooses B. An emptied list clears the choice.
            _keyChoice = _rows->count() > 0 ? _rows->rows()
                                                  .at(std::min(_keyChoiceRow, _rows->count() - 1))
                                                  .value(QStringLiteral("id"))
                                                  .toString()
                                            : QString();
        }
    }
    _safeNotifyListeners();
}

void KdsRecallDialogModel::moveKeyChoice(int delta) {
    const int count = _rows->count();
    // The empty list must be turned away here, since std::clamp below would otherwise get an upper
    // bound of -1, under its lower bound of 0.
    if (!isOpen() || count == 0 || delta == 0) {
        return;
    }
    const int at = _rows->indexOf(_keyChoice);
    // The choice stops at the ends and does not wrap: with 4 rows, moving from row 3 by +1 stays
    // at row 3.
    const int next = at < 0 ? (delta > 0 ? 0 : count - 1) : std::clamp(at + delta, 0, count - 1);
    _keyChoiceRow = next;
    _keyChoice = _rows->rows().at(next).value(QStringLiteral("id")).toString();
    _safeNotifyListeners();
}

void KdsRecallDialogModel::recallKeyChoice() {
    if (!_keyChoice.isEmpty()) {
        recall(_keyChoice);
    }
}

void KdsRecallDialogModel::recall(const QString& orderId) {
    if (!isOpen() || _recallingIds.contains(orderId)) {
        return;
    }
    // The order is looked up at the moment of the tap, not taken from the row, so the handler gets
    // the client's current data. A QCoro task starts at once and goes on when its handle is
    // dropped, so the result needs no storing here.
    if (std::optional<KitchenOrder> order = completedOrder(client(), orderId)) {
        _handleRecall(std::move(*order));
    }
}

QCoro::Task<void> KdsRecallDialogModel::_handleRecall(KitchenOrder order) {
    if (!isOpen() || _recallingIds.contains(order.id)) {
        co_return;
    }
    // The id is copied before the order is moved into the call, because a moved-from order can no
    // longer be relied on to supply it.
    const QString id = order.id;
    QCoro::Task<void> running = _runMarkedBusy(&_recallingIds, id, _onRecall, std::move(order));
    co_await std::move(running);
}

// A coroutine that stays suspended until the dialog host's task finishes, so a caller can await
// the closing of the dialog.
QCoro::Task<void> showKdsRecallDialog(VeltaSatelliteClient* client, QQuickItem* context,
                                      KdsRecallAction onRecall, KdsLivePalette* palette) {
    auto* model = new KdsRecallDialogModel(client, std::move(onRecall));
    QCoro::Task<void> shown = runKdsDialog(context, QStringLiteral("KdsRecallDialog"), model, palette);
    co_await std::move(shown);
}

} // namespace velta
