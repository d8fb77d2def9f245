import QtQuick
import Velta.Update

// The update host as the root uses it: around the current screen.
VeltaDesktopUpdateHost {
    // Mirrored as the root mirrors it for an Arabic locale.
    property bool rightToLeft: false

    width: 1280
    height: 720
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        objectName: "harness_screen"
        anchors.fill: parent
        color: "#1e293b"
    }
}
