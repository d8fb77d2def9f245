import QtQuick
import Velta.Ui
import Velta.Pairing

// The app's tile: a rounded square in a light accent tint holding the cooking pot.
Rectangle {
    id: tile

    property real side: 56

    implicitWidth: side
    implicitHeight: side
    radius: side * 0.28
    color: VeltaPairingPalette.accentTileFill
    border.width: 1
    border.color: VeltaPairingPalette.accentTileEdge

    PairingIcon {
        anchors.centerIn: parent
        name: "soup_kitchen"
        size: tile.side * 0.52
        color: VeltaPairingPalette.accent
    }
}
