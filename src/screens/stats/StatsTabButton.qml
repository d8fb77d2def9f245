import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui

// One choice of a tab row (period or station): filled when selected, like the board's station pills.
AbstractButton {
    id: tab

    required property var look
    required property KdsLivePalette theme

    objectName: look.key
    focusPolicy: Qt.NoFocus
    implicitHeight: 44
    implicitWidth: Math.max(44, label.implicitWidth + 28)
    Accessible.name: look.label

    background: Rectangle {
        radius: 22
        color: tab.look.selected ? tab.theme.accent : tab.theme.idleButtonFill
        border.color: tab.look.selected ? tab.theme.accent : tab.theme.line
        border.width: 1
    }

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: tab.look.label
        color: tab.look.selected ? tab.theme.onPrimary : tab.theme.mainInk
        font.pointSize: 13
        font.weight: Font.ExtraBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
