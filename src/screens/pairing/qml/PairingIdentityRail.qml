import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// The wide layout's left column: who this display is and where its link stands.
Rectangle {
    id: rail

    required property VeltaPairingScreen controller
    property real gutter: 32

    color: VeltaPairingPalette.raisedSurface

    Rectangle {
        objectName: "velta_pairing_rail_strip"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 4
        color: VeltaPairingPalette.accent
    }

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: VeltaPairingPalette.hairline
    }

    PairingScrollColumn {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 1
        sideMargin: 0.7 * rail.gutter
        topMargin: VeltaPairingMetrics.verticalPadding
        bottomMargin: VeltaPairingMetrics.verticalPadding

        ColumnLayout {
            width: parent.width
            spacing: 16

            PairingCaption {
                objectName: "velta_pairing_rail_caption"
                Layout.fillWidth: true
                text: rail.controller.railCaption
            }

            PairingAppIconTile {
                side: 56
            }

            Text {
                textFormat: Text.PlainText
                objectName: "velta_pairing_title"
                Layout.fillWidth: true
                text: rail.controller._appBadgeTitle
                color: VeltaPairingPalette.primaryText
                font.pixelSize: 30
                font.weight: Font.Black
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                textFormat: Text.PlainText
                objectName: "velta_pairing_subtitle"
                Layout.fillWidth: true
                text: rail.controller._appSubtitle
                color: VeltaPairingPalette.secondaryText
                font.pointSize: 11
                wrapMode: Text.WordWrap
                lineHeight: 1.15
                horizontalAlignment: Text.AlignLeft
            }

            PairingDivider {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
            }

            PairingLiveStatusRow {
                Layout.fillWidth: true
                controller: rail.controller
            }

            PairingFactRow {
                objectName: "velta_pairing_spec_terminal"
                Layout.fillWidth: true
                Layout.topMargin: 6
                label: rail.controller.specTerminalLabel
                value: rail.controller.deviceName
            }

            PairingFactRow {
                objectName: "velta_pairing_spec_identifier"
                Layout.fillWidth: true
                label: rail.controller.specIdentifierLabel
                value: rail.controller.deviceIdentifier
                tabular: true
            }

            PairingFactRow {
                objectName: "velta_pairing_spec_discovery"
                Layout.fillWidth: true
                label: rail.controller.specDiscoveryLabel
                value: rail.controller.discoveryPortText
                tabular: true
            }
        }
    }
}
