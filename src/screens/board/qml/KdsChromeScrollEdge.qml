import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// One end of a sideways strip while items lie hidden beyond it: the strip's own colour fading in
// over the cut item, and a chevron on a chip pointing to where the others are. Tappable, it turns
// the strip one page that way (`clicked`); otherwise it is only a sign and lets touches through to
// the strip. `onLeft` is the physical side, so a mirrored strip needs nothing of its own.
AbstractButton {
    id: edge

    required property KdsLivePalette theme
    property color bandColor
    property bool onLeft: false
    property bool tappable: true
    property string label
    property real chipSize: 40

    readonly property color _clear: Qt.rgba(bandColor.r, bandColor.g, bandColor.b, 0)

    enabled: tappable
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.ignored: !tappable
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
            width: edge.chipSize
            height: edge.chipSize
            radius: edge.chipSize / 2
            color: edge.pressed ? edge.theme.strongLine : edge.theme.neutralChip
            border.color: edge.theme.strongLine
            border.width: 1
            KdsIcon {
                anchors.centerIn: parent
                name: edge.onLeft ? "chevron_left" : "chevron_right"
                size: edge.chipSize * 0.75
                color: edge.theme.mainInk
            }
        }
    }
}
