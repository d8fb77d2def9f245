import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Board

// The kitchen board: header bar, all-day bar, then the tickets or the empty state. Everything it shows
// comes from the controller; every tap goes back to it.
Item {
    id: screen
    objectName: "kds_board_scaffold"

    required property KdsBoardScreen controller
    required property KdsLivePalette theme
    property VeltaTextScale textScale: null

    // The header's STATS button: the root opens the stats screen over the board.
    signal statsRequested()

    // The bump bar and keyboard: keys are caught at this screen's window and ruled in C++.
    function attachKeys() { if (screen.controller) screen.controller.keys.attach(screen) }
    Component.onCompleted: attachKeys()
    onControllerChanged: attachKeys()

    // The header's recall, 86 and network buttons open their dialogs over this screen.
    Connections {
        target: screen.controller
        function onRecallDialogRequested() { KdsDialogs.openRecall(screen, screen.controller, screen.theme) }
        function onStock86DialogRequested() { KdsDialogs.openStock86(screen, screen.controller, screen.theme) }
        function onNetworkDialogRequested() { KdsDialogs.openNetwork(screen, screen.controller, screen.theme) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // While the register cannot be reached the board stays, with this band above it.
        KdsOfflineBand {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            viewModel: screen.controller.offlineBand
            palette: screen.theme
        }

        KdsHeaderBar {
            Layout.fillWidth: true
            viewModel: screen.controller.header
            palette: screen.theme

            onStationChosen: (code) => screen.controller.selectStation(code)
            onSoundToggled: screen.controller.toggleSound()
            onThemeToggled: screen.controller.toggleTheme()
            onRecallRequested: screen.controller.openRecall()
            onUndoRequested: screen.controller.undoLastServed()
            onStock86Requested: screen.controller.openStock86()
            onNetworkRequested: screen.controller.openNetwork()
            onStatsRequested: screen.statsRequested()
        }

        KdsAllDayBar {
            Layout.fillWidth: true
            viewModel: screen.controller.allDay
            palette: screen.theme
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            KdsMasonryBoard {
                id: masonry
                anchors.fill: parent
                visible: !screen.controller.showEmptyState
                controller: screen.controller
                theme: screen.theme
                textScale: screen.textScale
            }

            KdsBoardFoldSigns {
                anchors.fill: parent
                visible: masonry.visible
                cards: screen.controller.cards
                theme: screen.theme
                onScrollRequested: (contentY) => masonry.contentY = contentY
            }

            Loader {
                anchors.fill: parent
                active: screen.controller.showEmptyState
                sourceComponent: KdsEmptyPassState {
                    controller: screen.controller
                    theme: screen.theme
                }
            }
        }
    }

    KdsKeyMapOverlay {
        anchors.fill: parent
        z: 10
        keys: screen.controller.keys
        theme: screen.theme
    }
}
