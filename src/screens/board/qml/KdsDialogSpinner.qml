import QtQuick

// The small spinner a button shows in place of its icon while its action runs.
KdsIcon {
    id: spinner
    objectName: "kds_dialog_spinner"

    name: "autorenew"
    size: 18

    RotationAnimator on rotation {
        running: spinner.visible
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
}
