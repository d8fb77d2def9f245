import QtQuick
import Velta.Ui

// One large figure: what it is, the value in big equal-width digits, and a line of detail.
Rectangle {
    id: card

    required property var look
    required property KdsLivePalette theme

    objectName: look.key
    radius: 14
    color: theme.surface
    border.color: theme.line
    border.width: 1
    implicitHeight: column.implicitHeight + 36

    readonly property color toneColor: look.tone === "danger" ? theme.danger
                                      : look.tone === "attention" ? theme.attention
                                      : look.tone === "ready" ? theme.ready
                                      : theme.mainInk

    Rectangle {
        width: 6
        radius: 3
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 12
        color: card.toneColor
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 30
        anchors.rightMargin: 16
        spacing: 4

        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: card.look.label
            color: card.theme.secondaryInk
            font.pointSize: 14
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            objectName: card.look.key + "_value"
            width: parent.width
            textFormat: Text.PlainText
            text: card.look.value
            color: card.toneColor
            font: VeltaTypography.tabularFont(44, Font.Black)
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 22
        }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: card.look.detail
            visible: text.length > 0
            color: card.theme.mutedInk
            font.pointSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
