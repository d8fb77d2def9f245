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
    // The application's text scale (none: the 720 px sizes).
    property VeltaTextScale textScale: null
    readonly property KdsTicketCardListModel cards: controller.cards
    readonly property KdsBoardKeys keys: controller.keys

    // The keys scroll the board (page, top, bottom, and to bring the selected card into view).
    Connections {
        target: board.keys
        function onScrollRequested(contentY) {
            board.contentY = contentY
            board.followsEnd = contentY > 0 && contentY >= board.contentHeight - board.height - 0.5
        }
    }
    // The first frame that shows every card in the viewport has been drawn (see the card Loader).
    property bool firstScreenShown: false
    Connections {
        target: board.Window.window
        enabled: !board.firstScreenShown
        function onFrameSwapped() {
            if (board.cards.count > 0 && board.cards.viewportDrawn()) {
                board.firstScreenShown = true
            }
        }
    }

    // Sent to the end, the board stays there while the cards at the end are still being built and
    // take their own heights; a finger on the board ends it.
    property bool followsEnd: false
    onMovementStarted: followsEnd = false
    onContentHeightChanged: {
        if (followsEnd) {
            contentY = Math.max(0, contentHeight - height)
        }
    }
    Binding {
        target: board.keys
        property: "mirrored"
        value: board.LayoutMirroring.enabled
    }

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
        property: "textScale"
        value: board.textScale ? board.textScale.scale : 1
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
            required property bool inViewport
            required property int index
            readonly property bool selected: board.keys.selectedOrderId === orderId

            objectName: "kds_ticket_slot_" + orderId
            x: slot.LayoutMirroring.enabled ? board.width - cardX - cardWidth : cardX
            y: cardY
            width: cardWidth
            height: cardHeight

            required property bool ghost
            required property bool tapGuarded
            required property string ghostText
            required property bool ghostCanUndo

            Loader {
                id: cardLoader
                width: slot.width
                active: slot.inView
                // Until the first screen of cards has been shown, the cards outside the viewport are
                // built over the following frames, so that the visible ones come first; the Loader
                // finishes any still being built when this turns false. After that every card is
                // built at once: building over several frames costs more in a rush than it saves.
                asynchronous: !board.firstScreenShown && !slot.inViewport
                // The tile number is drawn with the card: of a thousand slots only the few drawn cards
                // carry one.
                sourceComponent: Item {
                    width: slot.width
                    height: card.height

                    KdsTicketCard {
                        id: card
                        width: slot.width
                        viewModel: slot.cardViewModel
                        palette: board.theme
                        textScale: board.textScale
                        // A card taller than the board keeps its header and bump bar in view.
                        maximumHeight: Math.max(0, board.height - 24) // the board's top and bottom margins
                        factsEndInset: tileBadge.width + 12

                        onHeightChanged: board.cards.setCardHeight(slot.orderId, height)
                        Component.onCompleted: board.cards.setCardHeight(slot.orderId, height)

                        onBumpRequested: board.controller.tapBumpOrder(slot.orderId)
                        onReprintRequested: board.controller.reprintOrder(slot.orderId)
                        onChangeAcknowledged: board.controller.acknowledgeChanges(slot.orderId)
                        onItemToggleRequested: (itemId) => board.controller.tapToggleItem(slot.orderId, itemId)
                    }

                    // The card's place on the board, the number its key selects: big enough to read
                    // from the pass. It sits on the header's lower edge at the end side, where it hides
                    // neither the title nor the waiting time; the card keeps the end of its facts strip
                    // free for it, so that no fact lies under it.
                    Rectangle {
                        id: tileBadge
                        objectName: "kds_tile_number_" + slot.orderId
                        z: 2
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        y: card.headerHeight - 10
                        width: Math.max(height, tileText.implicitWidth + 16)
                        height: 42
                        radius: 10
                        color: slot.selected ? board.theme.accent : board.theme.mainInk
                        border.color: board.theme.surface
                        border.width: 2

                        Text {
                            id: tileText
                            objectName: "kds_tile_number_text"
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: slot.index + 1
                            color: slot.selected ? board.theme.onPrimary : board.theme.surface
                            font.pixelSize: 30
                            font.weight: Font.Black
                        }
                    }
                }
            }

            // A bumped ticket that has left: it stands in its place with its new state and its undo
            // until the board reflows. Made only while it stands: a board of a thousand slots would
            // otherwise build a thousand hidden veils with their buttons.
            Loader {
                z: 3
                anchors.fill: parent
                active: slot.ghost
                sourceComponent: KdsBoardGhostVeil {
                    orderId: slot.orderId
                    text: slot.ghostText
                    canUndo: slot.ghostCanUndo
                    theme: board.theme
                    onUndoRequested: board.controller.undoGhost(slot.orderId)
                }
            }

            // Just bumped: the slot swallows taps, so that a bouncing finger hits nothing under it.
            Loader {
                z: 4
                anchors.fill: parent
                active: slot.tapGuarded
                sourceComponent: MouseArea {
                    objectName: "kds_tap_guard_" + slot.orderId
                }
            }

            // The selection, chosen with the keys: a thick ring around the card, and a thinner one
            // around its chosen line. Only the selected slot has them.
            Loader {
                z: 1
                anchors.fill: parent
                active: slot.selected
                sourceComponent: Item {
                    Rectangle {
                        objectName: "kds_focus_ring"
                        anchors.fill: parent
                        anchors.margins: -5
                        radius: 16
                        color: "transparent"
                        border.color: board.theme.accent
                        border.width: 5
                    }
                    Rectangle {
                        objectName: "kds_line_focus_ring"
                        readonly property string lineKey: board.keys.selectedLineKey
                        // Looked up again whenever the card's height changes (its lines moved).
                        readonly property rect area: lineKey !== "" && slot.height > 0 && cardLoader.item
                                                     ? board.keys.itemRect(slot, lineKey) : Qt.rect(0, 0, 0, 0)
                        visible: area.width > 0
                        x: area.x - 2
                        y: area.y - 2
                        width: area.width + 4
                        height: area.height + 4
                        radius: 6
                        color: "transparent"
                        border.color: board.theme.accent
                        border.width: 3
                    }
                }
            }
        }
    }
}
