import QtQuick
import Velta.Ui
import Velta.Pairing

// The status dot: a filled circle; while `active` a ring grows out of it and fades, once per period.
// Still when the platform asks for reduced motion.
Item {
    id: dot

    property color color: VeltaPairingPalette.mutedText
    property bool active: false
    property bool reducedMotion: false
    property int periodMs: 1600
    property real t: 0
    readonly property bool animating: pulse.running

    implicitWidth: VeltaPairingMetrics.statusDotBox
    implicitHeight: VeltaPairingMetrics.statusDotBox
    width: implicitWidth
    height: implicitHeight

    function _syncAnimation() {
        if (!active || reducedMotion) {
            pulse.stop()
            t = 0
        } else if (!pulse.running) {
            pulse.start()
        }
    }

    onActiveChanged: _syncAnimation()
    onReducedMotionChanged: _syncAnimation()
    Component.onCompleted: _syncAnimation()

    NumberAnimation {
        id: pulse
        target: dot
        property: "t"
        from: 0
        to: 1
        duration: dot.periodMs
        loops: Animation.Infinite
    }

    Rectangle {
        objectName: "velta_pairing_status_ring"
        anchors.centerIn: parent
        visible: pulse.running
        width: VeltaPairingMetrics.pulseRingDiameter(dot.t)
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 1.5
        border.color: dot.color
        opacity: VeltaPairingMetrics.pulseRingOpacity(dot.t)
    }

    Rectangle {
        anchors.centerIn: parent
        width: VeltaPairingMetrics.statusDotDiameter
        height: width
        radius: width / 2
        color: dot.color
    }
}
