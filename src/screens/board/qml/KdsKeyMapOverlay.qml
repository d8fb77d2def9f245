import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Board

// The key map in force, over the board: what each key of the bump bar or keyboard does. Shown and
// hidden with the help key; Esc or a tap anywhere hides it too.
Rectangle {
    id: overlay
    objectName: "kds_key_map_overlay"

    required property KdsBoardKeys keys
    required property KdsLivePalette theme

    visible: keys.overlayVisible
    color: Qt.rgba(0, 0, 0, 0.55)

    MouseArea {
        anchors.fill: parent
        onClicked: overlay.keys.hideOverlay()
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 940)
        height: Math.min(parent.height - 40, column.implicitHeight + 40)
        radius: 14
        color: overlay.theme.surface
        border.color: overlay.theme.strongLine
        border.width: 1.2
        clip: true

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 20
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                KdsIcon {
                    name: "keyboard"
                    size: 26
                    color: overlay.theme.accent
                }
                Text {
                    objectName: "kds_key_map_title"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: overlay.keys.overlayTitle
                    color: overlay.theme.mainInk
                    font.pointSize: 18
                    font.weight: Font.Black
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    textFormat: Text.PlainText
                    text: overlay.keys.overlayHint
                    color: overlay.theme.mutedInk
                    font.pointSize: 12
                }
            }

            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: overlay.theme.line
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 24
                rowSpacing: 6

                Repeater {
                    model: overlay.keys.overlayRows
                    delegate: RowLayout {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "kds_key_map_row_" + index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 10

                        Rectangle {
                            // One width for every key cell, so the descriptions line up.
                            Layout.preferredWidth: 200
                            Layout.preferredHeight: keyText.implicitHeight + 10
                            radius: 7
                            color: overlay.theme.idleButtonFill
                            border.color: overlay.theme.strongLine
                            border.width: 1
                            Text {
                                id: keyText
                                objectName: "kds_key_map_keys"
                                anchors.centerIn: parent
                                width: parent.width - 12
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                textFormat: Text.PlainText
                                text: row.modelData.keys
                                color: overlay.theme.mainInk
                                font.pointSize: 13
                                font.weight: Font.Bold
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.modelData.label
                            color: overlay.theme.secondaryInk
                            font.pointSize: 13
                            wrapMode: Text.WordWrap
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                }
            }
        }
    }
}
