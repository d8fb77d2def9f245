import QtQuick
import Velta.Ui
import Velta.Board

// A 56-pixel icon button of the phone cluster, with an optional count badge in its top-right corner:
// as high as every other control, so a wet finger finds it as easily.
KdsTipButton {
    id: button

    required property var look
    required property KdsLivePalette theme

    objectName: look.key
    tooltip: look.tooltip
    Accessible.name: look.tooltip
    implicitWidth: 56
    implicitHeight: 56

    background: Rectangle {
        radius: 8
        color: button.look.fill
        border.color: button.look.border
        border.width: 1
    }

    contentItem: Item {
        KdsIcon {
            anchors.centerIn: parent
            name: button.look.icon
            size: 20
            color: button.look.ink
        }
    }

    Rectangle {
        objectName: "kds_icon_badge"
        visible: button.look.badgeCount > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 3
        anchors.rightMargin: 3
        width: Math.max(16, badgeText.implicitWidth + 8)
        height: 16
        radius: 8
        color: button.look.badgeFill
        Text {
            textFormat: Text.PlainText
            id: badgeText
            anchors.centerIn: parent
            text: button.look.badgeText
            color: button.look.badgeInk
            font: VeltaTypography.tabularFont(10, Font.Black)
        }
    }
}
