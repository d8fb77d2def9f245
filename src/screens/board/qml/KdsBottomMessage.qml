import QtQuick
import Velta.Ui
import Velta.Board

// The floating message at the bottom of the window: an outcome icon, 10 pixels, the text. Its colours
// follow the outcome (the host decides them), its size the theme's message style.
Rectangle {
    id: message
    objectName: "kds_bottom_message"

    required property KdsBottomMessageHost host
    required property KdsLivePalette theme

    visible: host.shown
    width: Math.min(content.implicitWidth + 36, parent ? parent.width - 32 : content.implicitWidth + 36)
    height: Math.max(48, label.implicitHeight + 24)
    radius: theme.messageRadius
    color: host.background

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 18
        spacing: 10

        Text {
            objectName: "kds_bottom_message_icon"
            anchors.verticalCenter: parent.verticalCenter
            text: message.host.icon
            color: message.host.iconColor
            font.family: "Material Icons"
            font.pixelSize: 22
        }

        Text {
            id: label
            objectName: "kds_bottom_message_text"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, message.parent ? message.parent.width - 32 - 36 - 32 : implicitWidth)
            // Messages carry texts from the master register (a revocation reason, dish names): never
            // read them as markup.
            textFormat: Text.PlainText
            text: message.host.text
            color: message.host.textColor
            font.pointSize: message.theme.messageFontSize
            font.weight: message.theme.messageFontWeight
            wrapMode: Text.WordWrap
        }
    }
}
