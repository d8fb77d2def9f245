import QtQuick
import Velta.Update

// The update host as the root uses it: around the current screen.
VeltaDesktopUpdateHost {
    width: 1280
    height: 720

    Rectangle {
        objectName: "harness_screen"
        anchors.fill: parent
        color: "#1e293b"
    }
}
