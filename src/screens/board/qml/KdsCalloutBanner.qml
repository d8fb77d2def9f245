import QtQuick
import Velta.Ui
import Velta.Board

// A rounded box with an icon and a wrapping text: the cancellation reason, the ticket note. A note
// comes as words (`runs`) so that its allergen words can be marked.
Rectangle {
    id: callout

    property string icon
    property string text
    property var runs: []
    property KdsLivePalette theme: null
    property real textSize: 14
    property color ink
    property color fill
    property color borderColor
    // The red allergen caption over the text of a long note that names an allergen, when set.
    property string tagCaption
    property string tagKey
    property real tagSize: 12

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
            size: Math.round(callout.textSize * 1.2)
            color: callout.ink
        }
        Column {
            id: textColumn
            width: content.width - Math.round(callout.textSize * 1.2) - content.spacing
            spacing: 4
            Loader {
                active: callout.tagCaption.length > 0 && callout.theme !== null
                visible: active
                width: parent.width
                sourceComponent: KdsAllergenTag {
                    objectName: callout.tagKey
                    theme: callout.theme
                    caption: callout.tagCaption
                    captionSize: callout.tagSize
                }
            }
            KdsMarkedText {
                visible: callout.runs.length > 0 && callout.theme !== null
                width: parent.width
                theme: callout.theme
                runs: callout.runs
                textSize: callout.textSize
                ink: callout.ink
            }
            Text {
                objectName: "kds_callout_text"
                visible: !(callout.runs.length > 0 && callout.theme !== null)
                textFormat: Text.PlainText
                width: parent.width
                text: callout.text
                horizontalAlignment: Text.AlignLeft
                color: callout.ink
                font.pointSize: callout.textSize
                font.weight: Font.ExtraBold
                wrapMode: Text.Wrap
            }
        }
    }
}
