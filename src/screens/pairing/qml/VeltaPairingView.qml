import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Pairing

// The pairing screen, shown while the display has no master register. Always dark: its palette is its
// own, whatever the board's light or dark choice. The layout is chosen again on every resize.
Control {
    id: view

    required property VeltaPairingScreen controller
    readonly property bool wide: VeltaPairingMetrics.isWide(width)

    objectName: "velta_pairing_screen"
    padding: 0

    // What the Basic controls draw from (tooltips, selection, cursor).
    palette.window: VeltaPairingPalette.pageBackground
    palette.windowText: VeltaPairingPalette.primaryText
    palette.base: VeltaPairingPalette.inputFill
    palette.text: VeltaPairingPalette.primaryText
    palette.button: VeltaPairingPalette.cardSurface
    palette.buttonText: VeltaPairingPalette.primaryText
    palette.highlight: VeltaPairingPalette.accent
    palette.highlightedText: VeltaPairingPalette.accentInk
    palette.placeholderText: VeltaPairingPalette.hintText
    palette.toolTipBase: VeltaPairingPalette.highlightedCardSurface
    palette.toolTipText: VeltaPairingPalette.primaryText
    palette.mid: VeltaPairingPalette.hairline
    palette.dark: VeltaPairingPalette.hairline

    background: Rectangle {
        color: VeltaPairingPalette.pageBackground
    }

    contentItem: Loader {
        objectName: "velta_pairing_layout_host"
        sourceComponent: view.wide ? wideLayout : compactLayout
    }

    Component {
        id: wideLayout
        PairingWideLayout {
            controller: view.controller
        }
    }

    Component {
        id: compactLayout
        PairingCompactLayout {
            controller: view.controller
        }
    }
}
