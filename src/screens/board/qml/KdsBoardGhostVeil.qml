import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// Laid over a bumped card that has left the board: the card shows through, dimmed, under its new
// state and, for a served ticket, the button that brings it back.
Rectangle {
    id: veil

    required property string orderId
    required property string text
    required property bool canUndo
    required property KdsLivePalette theme

    signal undoRequested()

    objectName: "kds_ghost_" + orderId
    radius: 12
    color: Qt.rgba(theme.background.r, theme.background.g, theme.background.b, 0.82)
    border.color: theme.strongLine
    border.width: 2

    // Every slot of the board has a veil and only a just-bumped card shows one: what it shows is made
    // only then.
    Loader {
        anchors.fill: parent
        active: veil.visible
        sourceComponent: Item {
            // The card under the veil takes no tap.
            MouseArea {
                anchors.fill: parent
            }

            Column {
                anchors.centerIn: parent
                width: parent.width - 24
                spacing: 14

                Text {
                    objectName: "kds_ghost_text"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: veil.text
                    color: veil.theme.mainInk
                    font.pointSize: 18
                    font.weight: Font.Black
                }

                Button {
                    id: undo
                    objectName: "kds_ghost_undo_" + veil.orderId
                    visible: veil.canUndo
                    anchors.horizontalCenter: parent.horizontalCenter
                    implicitHeight: 60
                    implicitWidth: Math.max(180, undoLabel.implicitWidth + 40)
                    onClicked: veil.undoRequested()
                    background: Rectangle {
                        radius: 10
                        color: undo.down ? veil.theme.band : veil.theme.surface
                        border.color: veil.theme.accent
                        border.width: 3
                    }
                    contentItem: Text {
                        id: undoLabel
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        text: qsTr("ANNULER")
                        color: veil.theme.mainInk
                        font.pointSize: 16
                        font.weight: Font.Black
                    }
                }
            }
        }
    }
}
