import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// The compact layout's header: the app, this display's name and the live status.
Rectangle {
    id: header

    required property VeltaPairingScreen controller

    implicitHeight: content.implicitHeight + 32
    radius: 16
    color: VeltaPairingPalette.raisedSurface
    border.width: 1
    border.color: VeltaPairingPalette.hairline

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            PairingAppIconTile {
                side: 46
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    objectName: "velta_pairing_title"
                    Layout.fillWidth: true
                    text: header.controller._appBadgeTitle
                    color: VeltaPairingPalette.primaryText
                    font.pointSize: 17
                    font.weight: Font.Black
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "velta_pairing_device_name"
                    Layout.fillWidth: true
                    text: header.controller.deviceName
                    color: VeltaPairingPalette.mutedText
                    font: VeltaTypography.tabularFont(9.5, Font.Medium)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }

        PairingLiveStatusRow {
            Layout.fillWidth: true
            controller: header.controller
        }
    }
}
