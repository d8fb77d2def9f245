import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// One end of the station row while pills lie hidden beyond it: the row's own colour fading in over
// the cut pill, and a chevron on a chip pointing to where the others are. A tap scrolls the row one
// page that way. `onLeft` is the physical side, so a mirrored row needs nothing of its own.
AbstractButton {
    id: edge

    required property KdsLivePalette theme
    property color bandColor
    property bool onLeft: false

    readonly property color _clear: Qt.rgba(bandColor.r, bandColor.g, bandColor.b, 0)

    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Autres postes")
    implicitWidth: 72

    background: Rectangle {
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: edge.onLeft ? edge.bandColor : edge._clear }
            GradientStop { position: edge.onLeft ? 0.55 : 0.45; color: edge.bandColor }
            GradientStop { position: 1; color: edge.onLeft ? edge._clear : edge.bandColor }
        }
    }

    contentItem: Item {
        Rectangle {
            objectName: "kds_station_edge_chip"
            anchors.verticalCenter: parent.verticalCenter
            x: edge.onLeft ? 4 : parent.width - width - 4
            width: 40
            height: 40
            radius: 20
            color: edge.pressed ? edge.theme.strongLine : edge.theme.neutralChip
            border.color: edge.theme.strongLine
            border.width: 1
            KdsIcon {
                anchors.centerIn: parent
                name: edge.onLeft ? "chevron_left" : "chevron_right"
                size: 30
                color: edge.theme.mainInk
            }
        }
    }
}
