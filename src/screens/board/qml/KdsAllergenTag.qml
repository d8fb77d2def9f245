import QtQuick
import Velta.Ui
import Velta.Board

// The small red "allergen" caption over a long note whose allergen words are marked in the text.
Rectangle {
    id: tag

    required property KdsLivePalette theme
    property string caption
    property real captionSize: 12

    radius: 6
    color: theme.danger
    border.color: theme.dangerBorder
    border.width: 1
    // The widest it may be: its parent's width unless told.
    property real room: parent ? parent.width : 400
    width: Math.min(content.implicitWidth + 14, room)
    height: content.implicitHeight + 6

    Row {
        id: content
        x: 7
        y: 3
        spacing: 5
        KdsIcon {
            id: icon
            name: "warning"
            size: Math.round(tag.captionSize * 1.3)
            color: tag.theme.onPrimary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            objectName: "kds_allergen_tag_caption"
            text: tag.caption
            color: tag.theme.onPrimary
            font.pointSize: tag.captionSize
            font.weight: Font.Black
            font.letterSpacing: 1.1
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, tag.room - 14 - icon.width - content.spacing)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
