import QtQuick
import Velta.Ui
import Velta.Pairing

// Below 860 logical pixels: one scrolling column under a thin accent strip.
Item {
    id: layout

    required property VeltaPairingScreen controller

    objectName: "velta_pairing_compact_layout"

    Rectangle {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 3
        color: VeltaPairingPalette.accent
    }

    PairingScrollColumn {
        objectName: "velta_pairing_compact_scroll"
        anchors.top: strip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sideMargin: VeltaPairingMetrics.compactSideMargin(layout.width)
        topMargin: 18
        bottomMargin: 28
        column.spacing: 16

        PairingCompactHeader {
            objectName: "velta_pairing_compact_header"
            width: parent.width
            controller: layout.controller
        }

        PairingStageColumn {
            width: parent.width
            controller: layout.controller
            screenWidth: layout.width
        }
    }
}
