import QtQuick

// A small turning arrow that stands in for a button's icon while its operation runs.
PairingIcon {
    id: spinner

    name: "autorenew"

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: spinner.visible
    }
}
