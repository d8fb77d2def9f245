import QtQuick
import Velta.Ui
import Velta.Board

// The red "allergen / attention" box under a dish or a ticket note.
Rectangle {
    id: banner

    required property KdsLivePalette theme
    property string caption
    property string text
    property color fill: theme.danger
    property real captionSize: 12
    property real textSize: 15

    radius: 7
    color: fill
    border.color: theme.dangerBorder
    border.width: 1.4
    implicitHeight: content.implicitHeight + 12
    implicitWidth: content.implicitWidth + 16

    Row {
        id: content
        x: 8
        y: 6
        width: banner.width - 16
        spacing: 8

        KdsIcon {
            name: "warning"
            size: 20
            color: banner.theme.onPrimary
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            width: content.width - 28
            spacing: 1
            Text {
                textFormat: Text.PlainText
                width: parent.width
                objectName: "kds_allergen_caption"
                text: banner.caption
                horizontalAlignment: Text.AlignLeft
                color: banner.theme.onPrimary
                font.pointSize: banner.captionSize
                font.weight: Font.Black
                font.letterSpacing: 1.1
                // The whole warning stays readable on a narrow card: it wraps at the slash.
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: banner.text
                horizontalAlignment: Text.AlignLeft
                color: banner.theme.onPrimary
                font.pointSize: banner.textSize
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }
        }
    }
}
