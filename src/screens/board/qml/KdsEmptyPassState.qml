import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velta.Ui
import Velta.Board

// No ticket for the station: a centred card, at most 460 pixels wide, that scrolls when the window is
// too low, with the show-all button when other stations have work.
Flickable {
    id: empty
    objectName: "kds_empty_state"

    required property KdsBoardScreen controller
    required property KdsLivePalette theme

    contentWidth: width
    contentHeight: Math.max(height, card.height + 48)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Rectangle {
        id: card
        x: (empty.width - width) / 2
        y: Math.max(24, (empty.contentHeight - height) / 2)
        width: Math.min(460, empty.width - 32)
        height: column.implicitHeight + 56
        radius: 16
        color: empty.theme.surface
        border.color: empty.theme.line
        border.width: 1

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 28
            spacing: 12

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "soup_kitchen"
                color: empty.theme.accent
                font.family: "Material Icons"
                font.pixelSize: 52
            }

            Text {
                objectName: "kds_empty_state_title"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: empty.controller.emptyTitle
                color: empty.theme.mainInk
                font.pointSize: 19
                font.weight: Font.Black
                wrapMode: Text.WordWrap
            }

            Text {
                objectName: "kds_empty_state_text"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: empty.controller.emptyText
                color: empty.theme.mutedInk
                font.pointSize: 13.5
                wrapMode: Text.WordWrap
            }

            Button {
                id: showAll
                objectName: "kds_show_all_stations_btn"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                Layout.preferredHeight: 48
                visible: empty.controller.showAllButtonVisible
                leftPadding: 18
                rightPadding: 18
                text: empty.controller.showAllButtonText
                onClicked: empty.controller.selectStation("all")

                contentItem: Row {
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "grid_view"
                        color: empty.theme.onPrimary
                        font.family: "Material Icons"
                        font.pixelSize: 20
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: showAll.text
                        color: empty.theme.onPrimary
                        font.pointSize: 14
                        font.weight: Font.ExtraBold
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: empty.theme.primary
                    opacity: showAll.down ? 0.85 : 1
                }
            }
        }
    }
}
