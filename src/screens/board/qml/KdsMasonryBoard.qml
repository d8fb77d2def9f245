import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// The ticket cards in columns. Where each card goes is decided by the card list (column, place and
// rectangle) and so is which cards are near enough to the visible part to be drawn; this view only
// places one slot per ticket there, mirrored in right-to-left locales, and scrolls the board vertically
// as a whole. A slot is kept per ticket across ticks and column moves.
Flickable {
    id: board
    objectName: board.controller.masonryKey

    required property KdsBoardScreen controller
    required property KdsLivePalette theme
    readonly property KdsTicketCardListModel cards: controller.cards

    contentWidth: width
    contentHeight: Math.max(height, cards.contentHeight)
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    clip: true

    ScrollBar.vertical: ScrollBar {
        objectName: "kds_masonry_scrollbar"
        policy: board.contentHeight > board.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    Binding {
        target: board.cards
        property: "boardWidth"
        value: board.width
    }
    Binding {
        target: board.cards
        property: "viewportHeight"
        value: board.height
    }
    Binding {
        target: board.cards
        property: "viewportTop"
        value: board.contentY
    }

    Repeater {
        model: board.cards

        delegate: Item {
            id: slot
            required property string orderId
            required property KdsTicketCardViewModel cardViewModel
            required property real cardX
            required property real cardY
            required property real cardWidth
            required property real cardHeight
            required property bool inView

            objectName: "kds_ticket_slot_" + orderId
            x: slot.LayoutMirroring.enabled ? board.width - cardX - cardWidth : cardX
            y: cardY
            width: cardWidth
            height: cardHeight

            Loader {
                width: slot.width
                active: slot.inView
                sourceComponent: KdsTicketCard {
                    width: slot.width
                    viewModel: slot.cardViewModel
                    palette: board.theme

                    onHeightChanged: board.cards.setCardHeight(slot.orderId, height)
                    Component.onCompleted: board.cards.setCardHeight(slot.orderId, height)

                    onBumpRequested: board.controller.bumpOrder(slot.orderId)
                    onReprintRequested: board.controller.reprintOrder(slot.orderId)
                    onChangeAcknowledged: board.controller.acknowledgeChanges(slot.orderId)
                    onItemToggleRequested: (itemId) => board.controller.toggleItem(slot.orderId, itemId)
                }
            }
        }
    }
}
