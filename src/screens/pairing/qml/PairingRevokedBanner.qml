import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// Shown while the master register has revoked this display: what happened, and the way back. Its two
// buttons are never disabled.
Rectangle {
    id: banner

    required property VeltaPairingScreen controller

    implicitHeight: content.implicitHeight + 36
    radius: 16
    color: VeltaPairingPalette.cardSurface
    border.width: 1.5
    border.color: VeltaPairingPalette.revokedEdge

    // The red strip along the left edge, following the card's rounded corners.
    Item {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 4
        clip: true

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: banner.radius * 2
            radius: banner.radius
            color: VeltaPairingPalette.error
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        anchors.leftMargin: 22
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            PairingIcon {
                name: "gpp_bad"
                size: 26
                color: VeltaPairingPalette.error
            }

            Text {
                textFormat: Text.PlainText
                objectName: "velta_pairing_revoked_title"
                Layout.fillWidth: true
                text: banner.controller.revokedTitle
                color: VeltaPairingPalette.primaryText
                font.pointSize: 13
                font.weight: Font.Black
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "velta_pairing_revoked_detail"
            Layout.fillWidth: true
            visible: text !== ""
            text: banner.controller.revokedDetail
            color: VeltaPairingPalette.secondaryText
            font.pointSize: 10.5
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
        }

        Flow {
            Layout.fillWidth: true
            spacing: 10

            PairingButton {
                objectName: "velta_revoked_retry_btn"
                kind: "danger"
                iconName: "refresh"
                text: banner.controller.retryText
                minHeight: VeltaPairingMetrics.prominentButtonHeight
                onClicked: banner.controller.retryCurrentMaster()
            }

            PairingButton {
                objectName: "velta_revoked_change_master_btn"
                kind: "outlined"
                text: banner.controller.changeMasterText
                minHeight: VeltaPairingMetrics.prominentButtonHeight
                onClicked: banner.controller.resetAndSearchAgain()
            }
        }
    }
}
