import QtQuick
import Velta.Ui
import Velta.Board

// A labelled button of the header's full cluster. `look` comes from the view-model: key, icon, label,
// tooltip, colours, whether the label has changing figures, visibility, enabled state and the dashed
// outline of a disabled button.
KdsTipButton {
    id: button

    required property var look
    required property KdsLivePalette theme
    property real fontSize: 13
    property real inset: 12
    property real buttonHeight: 48

    objectName: look.key
    visible: look.visible
    enabled: look.enabled
    tooltip: look.tooltip
    Accessible.name: look.label
    implicitWidth: Math.max(44, row.implicitWidth + 2 * inset)
    implicitHeight: buttonHeight

    // A disabled button (undo with nothing to undo) is hollow with a dashed outline.
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: button.look.fill
            border.color: button.look.border
            border.width: button.look.dashed ? 0 : 1
        }
        KdsChromeDashedOutline {
            objectName: "kds_disabled_outline"
            anchors.fill: parent
            visible: button.look.dashed === true
            color: button.look.border
        }
    }

    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5
            KdsIcon {
                name: button.look.icon
                size: 18
                color: button.look.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                objectName: "kds_header_button_label"
                text: button.look.label
                color: button.look.ink
                font: button.look.tabular
                      ? VeltaTypography.tabularFont(button.fontSize, Font.ExtraBold, 0.3)
                      : Qt.font({ pointSize: button.fontSize, weight: Font.ExtraBold, letterSpacing: 0.3 })
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
