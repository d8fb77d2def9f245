import QtQuick
import Velta.Ui
import Velta.Pairing

// From 860 logical pixels on: the identity rail and the stage column side by side (38 : 62), centred
// and capped at 1320 from 1440 on.
Item {
    id: layout

    required property VeltaPairingScreen controller
    readonly property real gutter: VeltaPairingMetrics.wideGutter(width)

    objectName: "velta_pairing_wide_layout"

    Item {
        id: content
        objectName: "velta_pairing_wide_content"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: VeltaPairingMetrics.wideContentWidth(layout.width)

        PairingIdentityRail {
            id: rail
            objectName: "velta_pairing_identity_rail"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: VeltaPairingMetrics.railWidth(layout.width)
            controller: layout.controller
            gutter: layout.gutter
        }

        PairingScrollColumn {
            objectName: "velta_pairing_stage_scroll"
            anchors.left: rail.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            sideMargin: layout.gutter
            topMargin: VeltaPairingMetrics.verticalPadding
            bottomMargin: VeltaPairingMetrics.verticalPadding

            PairingStageColumn {
                width: parent.width
                controller: layout.controller
                screenWidth: layout.width
            }
        }
    }
}
