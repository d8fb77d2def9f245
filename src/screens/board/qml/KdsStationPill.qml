import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// One station of the filter row: icon, label and ticket count. Tapping it chooses the station, also
// when it is already the one shown.
AbstractButton {
    id: pill

    required property var look
    required property KdsLivePalette theme
    property bool compact: false
    property real pillHeight: 52

    objectName: look.key
    focusPolicy: Qt.NoFocus
    Accessible.name: look.label + " " + look.countText
    implicitHeight: pillHeight
    implicitWidth: row.implicitWidth + 2 * (compact ? 9 : 14)

    background: Rectangle {
        radius: 10
        color: pill.look.fill
        border.color: pill.look.border
        border.width: pill.look.borderWidth
    }

    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: pill.compact ? 5 : 8
            KdsIcon {
                name: pill.look.icon
                size: pill.compact ? 17 : 20
                color: pill.look.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: pill.look.label
                color: pill.look.ink
                font.pointSize: pill.compact ? 14 : 15
                font.weight: Font.ExtraBold
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                objectName: "kds_station_pill_count"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(height, countText.implicitWidth + 12)
                height: countText.implicitHeight + 2
                radius: height / 2
                color: pill.look.badgeFill
                Text {
                    textFormat: Text.PlainText
                    id: countText
                    anchors.centerIn: parent
                    text: pill.look.countText
                    color: pill.look.badgeInk
                    font: VeltaTypography.tabularFont(pill.compact ? 13.5 : 15, Font.Black)
                }
            }
        }
    }
}
