import QtQuick
import QtQuick.Layouts
import Velta 1.0

// Interim pairing screen: who we are, and where the link to the register stands.
Item {
    id: screen
    objectName: "velta_pairing_placeholder"

    required property ShellPlaceholderModel model
    required property KdsLivePalette theme

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        height: content.implicitHeight + 64
        radius: screen.theme.dialogRadius
        color: screen.theme.surface
        border.color: screen.theme.line
        border.width: 1

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 32
            spacing: 14

            RowLayout {
                spacing: 14
                Layout.fillWidth: true

                Rectangle {
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    radius: 14
                    color: screen.theme.accent

                    Text {
                        anchors.centerIn: parent
                        text: "soup_kitchen"
                        font.family: "Material Icons"
                        font.pixelSize: 34
                        color: screen.theme.onPrimary
                    }
                }

                Text {
                    objectName: "velta_pairing_title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: screen.model.title
                    color: screen.theme.mainInk
                    font.pointSize: 26
                    font.weight: Font.Black
                    elide: Text.ElideRight
                }
            }

            Text {
                objectName: "velta_pairing_subtitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: screen.model.subtitle
                color: screen.theme.secondaryInk
                font.pointSize: 14
                wrapMode: Text.WordWrap
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: screen.theme.line
            }

            RowLayout {
                spacing: 10
                Layout.fillWidth: true

                Rectangle {
                    Layout.preferredWidth: 10
                    Layout.preferredHeight: 10
                    radius: 5
                    color: screen.model.statusColor
                }

                Text {
                    objectName: "velta_pairing_status"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: screen.model.statusText
                    color: screen.theme.mutedInk
                    font.pointSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                }
            }

            Text {
                objectName: "velta_pairing_error"
                Layout.fillWidth: true
                visible: screen.model.hasError
                horizontalAlignment: Text.AlignLeft
                text: screen.model.errorText
                color: screen.theme.danger
                font.pointSize: 13
                wrapMode: Text.WordWrap
            }
        }
    }
}
