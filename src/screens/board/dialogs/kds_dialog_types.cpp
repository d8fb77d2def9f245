/*
 * Opens the recall, 86 and network dialogs over the board's screen and ties their buttons to the
 * board. Each opener passes canOpen() first, then wraps weak pointers in the actions it gives the
 * dialog. A pressed button runs one of the small coroutines, which checks that its target still
 * exists and awaits the handler. Whether a dialog is already up is read from the screen's
 * children, so no separate record has to be kept in step.
 */
#include "screens/board/dialogs/kds_dialog_types.h"

#include "mesh_client/velta_satellite_client.h"
#include "screens/board/dialogs/kds_dialog_model.h"
#include "screens/board/dialogs/kds_network_dialog.h"
#include "screens/board/dialogs/kds_recall_dialog.h"
#include "screens/board/dialogs/kds_stock86_dialog.h"
#include "screens/board/kds_board_screen.h"
#include "ui/kds_live_palette.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace velta {

namespace {

// The actions hold the board and the client weakly: a dialog can outlive neither, but a write it
// started may complete after both are gone.
QCoro::Task<void> recallThroughBoard(QPointer<KdsBoardScreen> board, KitchenOrder order) {
    // Board and order are value parameters, so they live in the coroutine's frame and do not
    // depend on the lambda that started it.
    if (board != nullptr) {
        QCoro::Task<void> recalling = board->_handleRecallOrder(std::move(order));
        co_await std::move(recalling);
    }
}

QCoro::Task<void> toggle86ThroughBoard(QPointer<KdsBoardScreen> board, qint64 productId, bool is86) {
    if (board != nullptr) {
        co_await board->_handleToggle86(productId, is86);
    }
}

QCoro::Task<void> resyncThroughBoard(QPointer<KdsBoardScreen> board) {
    if (board != nullptr) {
        co_await board->_handleResync();
    }
}

QCoro::Task<void> disconnectClient(QPointer<VeltaSatelliteClient> client) {
    // Tied to the client and not to the board, so the disconnection can still run when the board
    // screen has gone.
    if (client != nullptr) {
        co_await client->disconnect();
    }
}

bool canOpen(QQuickItem* screen, KdsBoardScreen* board, KdsLivePalette* palette, const QString& key) {
    // The tests run left to right, so board is known to exist before it is called. The openers
    // rely on this when they use board->client() unchecked.
    return screen != nullptr && board != nullptr && board->isShown() && board->client() != nullptr &&
           palette != nullptr && !KdsDialogs::isOpenOver(screen, key);
}

} // namespace

bool KdsDialogs::isOpenOver(const QQuickItem* screen, const QString& dialogKey) {
    if (screen == nullptr) {
        return false;
    }
    // The key is compared with objectName, among direct children only; createPopup() parents its
    // popups to the screen directly.
    for (QObject* child : screen->findChildren<QObject*>(dialogKey, Qt::FindDirectChildrenOnly)) {
        auto* model = qobject_cast<KdsDialogModel*>(child->property("model").value<QObject*>());
        // A closed popup stays a child until its deferred deletion runs. Without the isOpen()
        // test, a dialog could not be reopened right after closing.
        if (model != nullptr && model->isOpen()) {
            return true;
        }
    }
    return false;
}

void KdsDialogs::openRecall(QQuickItem* screen, KdsBoardScreen* board, KdsLivePalette* palette) {
    if (!canOpen(screen, board, palette, QStringLiteral("kds_recall_dialog"))) {
        return;
    }
    const QPointer<KdsBoardScreen> weakBoard(board);
    showKdsRecallDialog(
        board->client(), screen,
        [weakBoard](KitchenOrder order) { return recallThroughBoard(weakBoard, std::move(order)); }, palette);
}

void KdsDialogs::openStock86(QQuickItem* screen, KdsBoardScreen* board, KdsLivePalette* palette) {
    if (!canOpen(screen, board, palette, QStringLiteral("kds_stock_86_dialog"))) {
        return;
    }
    const QPointer<KdsBoardScreen> weakBoard(board);
    showKdsStock86Modal(
        board->client(), screen,
        [weakBoard](Product product, bool is86) { return toggle86ThroughBoard(weakBoard, product.id, is86); },
        palette);
}

void KdsDialogs::openNetwork(QQuickItem* screen, KdsBoardScreen* board, KdsLivePalette* palette) {
    if (!canOpen(screen, board, palette, QStringLiteral("kds_network_dialog"))) {
        return;
    }
    const QPointer<KdsBoardScreen> weakBoard(board);
    const QPointer<VeltaSatelliteClient> weakClient(board->client());
    // The returned task is dropped: a QCoro task starts at once and carries on by itself, so this
    // returns while the dialog is still on screen.
    showKdsNetworkModal(
        board->client(), screen, [weakClient] { return disconnectClient(weakClient); },
        [weakBoard] { return resyncThroughBoard(weakBoard); }, palette);
}

} // namespace velta
