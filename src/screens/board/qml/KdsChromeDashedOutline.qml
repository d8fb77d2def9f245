import QtQuick
import QtQuick.Shapes

// A dashed, rounded outline drawn just inside its item: the mark of a control that cannot be used
// now. It tells the state by shape as well as by colour, so a disabled button never passes for a
// dimmed active one.
Shape {
    id: outline

    property color color
    property real radius: 8
    property real lineWidth: 2

    readonly property real _in: lineWidth / 2
    readonly property real _r: Math.max(0, Math.min(radius, width / 2 - _in, height / 2 - _in))

    ShapePath {
        strokeColor: outline.color
        strokeWidth: outline.lineWidth
        strokeStyle: ShapePath.DashLine
        dashPattern: [3, 2]
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap

        startX: outline._in + outline._r
        startY: outline._in
        PathLine { x: outline.width - outline._in - outline._r; y: outline._in }
        PathArc {
            x: outline.width - outline._in
            y: outline._in + outline._r
            radiusX: outline._r
            radiusY: outline._r
        }
        PathLine { x: outline.width - outline._in; y: outline.height - outline._in - outline._r }
        PathArc {
            x: outline.width - outline._in - outline._r
            y: outline.height - outline._in
            radiusX: outline._r
            radiusY: outline._r
        }
        PathLine { x: outline._in + outline._r; y: outline.height - outline._in }
        PathArc {
            x: outline._in
            y: outline.height - outline._in - outline._r
            radiusX: outline._r
            radiusY: outline._r
        }
        PathLine { x: outline._in; y: outline._in + outline._r }
        PathArc {
            x: outline._in + outline._r
            y: outline._in
            radiusX: outline._r
            radiusY: outline._r
        }
    }
}
