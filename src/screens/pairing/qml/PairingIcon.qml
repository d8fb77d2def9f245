import QtQuick

// One Material icon, drawn from its ligature name. Icons that point (arrows) turn round in a mirrored
// (right-to-left) layout.
Text {
    textFormat: Text.PlainText
    id: icon

    property string name: ""
    property real size: 20
    property bool mirrorInRightToLeft: false

    text: name
    font.family: "Material Icons"
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
    transform: Scale {
        origin.x: icon.width / 2
        xScale: icon.mirrorInRightToLeft && icon.LayoutMirroring.enabled ? -1 : 1
    }
}
