import QtQuick

// A rounded box with an icon and a wrapping text: the cancellation reason, the ticket note.
Rectangle {
    id: callout

    property string icon
    property string text
    property color ink
    property color fill
    property color borderColor

    radius: 8
    color: fill
    border.color: borderColor
    border.width: 1.2
    implicitHeight: content.implicitHeight + 16

    Row {
        id: content
        x: 10
        y: 8
        width: callout.width - 20
        spacing: 8

        KdsIcon {
            name: callout.icon
            size: 17
            color: callout.ink
        }
        Text {
            textFormat: Text.PlainText
            width: content.width - 25
            text: callout.text
            horizontalAlignment: Text.AlignLeft
            color: callout.ink
            font.pointSize: 14
            font.weight: Font.ExtraBold
            wrapMode: Text.Wrap
        }
    }
}
