import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board
import Velta.Pairing
import Velta.Update
import Velta.Stats
import Velta.App

// The application's root: theme, locale and direction around the one screen the root chose.
Pane {
    id: root
    objectName: "velta_root"

    required property VeltaKdsApp app
    readonly property KdsLivePalette theme: app.theme
    // The board's header, which the update banner stays below.
    readonly property var boardHeaderLayout: app.showBoard && app.board
                                             ? app.board.header.layoutFor(width, height) : null
    readonly property real boardHeaderHeight: boardHeaderLayout
                                              ? boardHeaderLayout.topRowHeight + boardHeaderLayout.stationRowHeight
                                              : 0

    padding: 0
    locale: Qt.locale(app.localeName)
    LayoutMirroring.enabled: app.rightToLeft
    LayoutMirroring.childrenInherit: true

    // The Basic controls draw from these roles; they follow the blended palette.
    palette.window: theme.background
    palette.windowText: theme.mainInk
    palette.base: theme.surface
    palette.alternateBase: theme.band
    palette.text: theme.mainInk
    palette.button: theme.idleButtonFill
    palette.buttonText: theme.mainInk
    palette.brightText: theme.onPrimary
    palette.highlight: theme.primary
    palette.highlightedText: theme.onPrimary
    palette.light: theme.band
    palette.midlight: theme.line
    palette.mid: theme.strongLine
    palette.dark: theme.strongLine
    // Basic dims the board under a popup with this colour at half strength: black, not the light
    // theme's pale background, which would lighten the board instead.
    palette.shadow: theme.scrim
    palette.placeholderText: theme.mutedInk
    palette.toolTipBase: theme.messageBackground
    palette.toolTipText: theme.messageText

    background: Rectangle {
        color: root.theme.background
    }

    Binding {
        target: root.app.textScale
        property: "windowWidth"
        value: root.width
    }

    Binding {
        target: root.app.textScale
        property: "windowHeight"
        value: root.height
    }

    // The update banner floats over whichever screen is shown.
    VeltaDesktopUpdateHost {
        anchors.fill: parent
        model: root.app.updateHost
        topInset: root.boardHeaderHeight

        Loader {
            id: screenHost
            objectName: "velta_screen_host"
            anchors.fill: parent
            sourceComponent: root.app.showBoard ? boardScreen : pairingScreen
        }
    }

    Component {
        id: pairingScreen
        VeltaPairingView {
            controller: root.app.pairing
        }
    }

    Component {
        id: boardScreen
        BoardScreen {
            controller: root.app.board
            theme: root.theme
            textScale: root.app.textScale
            onStatsRequested: root.app.stats.show()
        }
    }

    // The stats screen over whichever screen is shown, until it is closed.
    Loader {
        objectName: "velta_stats_host"
        anchors.fill: parent
        z: 5
        active: root.app.stats.open
        sourceComponent: StatsScreen {
            controller: root.app.stats.screen
            theme: root.theme
        }
    }

    // Above the screen swap: a message the board raised just before the pairing screen replaced it
    // (a revocation) stays on screen.
    KdsBottomMessage {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        z: 10
        host: root.app.messages
        theme: root.theme
    }
}
