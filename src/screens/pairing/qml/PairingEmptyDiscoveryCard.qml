import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// What the card list shows while no master register has been found yet.
Rectangle {
    id: card

    required property VeltaPairingScreen controller

    implicitHeight: row.implicitHeight + 32
    radius: 16
    color: VeltaPairingPalette.cardSurface
    border.width: 1
    border.color: VeltaPairingPalette.hairline

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        Rectangle {
            Layout.preferredWidth: 46
            Layout.preferredHeight: 46
            Layout.alignment: Qt.AlignTop
            radius: 12
            color: VeltaPairingPalette.accentTileFill

            PairingIcon {
                anchors.centerIn: parent
                name: "cell_tower"
                size: 24
                color: VeltaPairingPalette.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                textFormat: Text.PlainText
                objectName: "velta_pairing_empty_title"
                Layout.fillWidth: true
                text: card.controller.emptyDiscoveryTitle
                color: VeltaPairingPalette.primaryText
                font.pointSize: 11.5
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                textFormat: Text.PlainText
                objectName: "velta_pairing_empty_text"
                Layout.fillWidth: true
                text: card.controller.emptyDiscoveryText
                color: VeltaPairingPalette.secondaryText
                font.pointSize: 10
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
}
