import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Board

// The dialogs' close control: a cross icon button with the tooltip "Fermer" on narrow screens, else a
// text button with the cross and the label.
KdsTipButton {
    id: button

    required property KdsLivePalette theme
    property bool iconOnly: false
    property string label: qsTr("Fermer")

    tooltip: iconOnly ? label : ""
    Accessible.role: Accessible.Button
    Accessible.name: label
    implicitWidth: iconOnly ? 56 : Math.max(56, content.implicitWidth + 24)
    implicitHeight: 56

    background: Rectangle {
        radius: 9
        // The icon button sits on the header band and takes its colour.
        color: button.pressed ? button.theme.neutralChip : (button.iconOnly ? button.theme.band : button.theme.idleButtonFill)
        border.color: button.theme.strongLine
        border.width: button.iconOnly ? 0 : 1
    }

    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            KdsIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "close"
                size: button.iconOnly ? 22 : 18
                color: button.theme.mainInk
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: !button.iconOnly
                text: button.label
                textFormat: Text.PlainText
                color: button.theme.mainInk
                font.pointSize: 13
                font.weight: Font.Bold
            }
        }
    }
}
