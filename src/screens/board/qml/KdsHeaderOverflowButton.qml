import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// The header's "more" button and its menu of the controls the row has no room for. Disabled entries
// keep their place, so that nothing moves under a finger, and look like disabled buttons.
KdsTipButton {
    id: overflowButton

    required property var entries
    required property KdsLivePalette theme
    property real size: 56

    signal actionChosen(string action)

    objectName: "kds_overflow_menu_btn"
    width: size
    height: size
    Accessible.name: tooltip
    onClicked: overflowMenu.open()
    background: Rectangle {
        radius: 8
        color: overflowButton.theme.idleButtonFill
        border.color: overflowButton.theme.strongLine
        border.width: 1
    }
    contentItem: Item {
        KdsIcon {
            anchors.centerIn: parent
            name: "more_vert"
            size: 24
            color: overflowButton.theme.mainInk
        }
    }

    Menu {
        id: overflowMenu
        objectName: "kds_overflow_menu"
        y: overflowButton.height + 4
        x: overflowButton.width - width

        background: Rectangle {
            implicitWidth: 240
            radius: 10
            color: overflowButton.theme.surface
            border.color: overflowButton.theme.strongLine
            border.width: 1
        }

        Instantiator {
            model: overflowButton.entries
            delegate: MenuItem {
                id: entry
                required property var modelData
                objectName: modelData.key
                text: modelData.label
                enabled: modelData.enabled !== false
                implicitHeight: 56
                onTriggered: overflowButton.actionChosen(modelData.action)
                background: Rectangle {
                    color: entry.highlighted ? overflowButton.theme.band : overflowButton.theme.surface
                    radius: 8
                    KdsChromeDashedOutline {
                        objectName: "kds_disabled_outline"
                        anchors.fill: parent
                        anchors.margins: 2
                        visible: entry.modelData.dashed === true
                        color: entry.modelData.ink
                    }
                }
                contentItem: Row {
                    spacing: 10
                    leftPadding: 4
                    KdsIcon {
                        objectName: "kds_menu_icon"
                        name: entry.modelData.icon
                        size: 20
                        color: entry.modelData.iconColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: entry.modelData.label
                        color: entry.modelData.ink
                        font.pointSize: 13
                        font.weight: Font.ExtraBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            onObjectAdded: (index, object) => overflowMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => overflowMenu.removeItem(object)
        }
    }
}
