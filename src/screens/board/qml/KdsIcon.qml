import QtQuick

// A Material Icons glyph drawn from its ligature name ("outdoor_grill").
Text {
    property string name
    property real size: 18

    text: name
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
