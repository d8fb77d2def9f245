import QtQuick
import QtQuick.Controls.Basic

// A button with a tooltip that shows on hover and, for touch screens that have no hover, after a
// press-and-hold; a held press shows the tip instead of clicking (when there is one). The tip is made only while it is
// wanted, and shows its text as plain text (it may carry a ticket number from the register).
AbstractButton {
    id: control

    property string tooltip: ""
    property bool tipHeld: false
    readonly property bool tipWanted: tooltip.length > 0 && (hovered || tipHeld)
    readonly property bool tipShown: tipLoader.item !== null && tipLoader.item.visible

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.description: tooltip

    // Handling the hold stops the button from clicking when released; a button without a tip has
    // nothing to show, so a slow press (gloves, wet hands) still acts.
    onPressAndHold: {
        if (tooltip.length > 0)
            tipHeld = true
        else
            control.clicked()
    }

    onTipWantedChanged: {
        if (tipWanted)
            tipLoader.active = true
    }

    Timer {
        interval: 2500
        running: control.tipHeld
        onTriggered: control.tipHeld = false
    }

    // Made the first time it is wanted, then kept: tearing a popup down under the pointer would swallow
    // the next press.
    Loader {
        id: tipLoader
        active: false
        sourceComponent: ToolTip {
            id: tip
            parent: control
            visible: control.tipWanted
            delay: control.tipHeld ? 0 : 600
            contentItem: Text {
                text: control.tooltip
                textFormat: Text.PlainText
                color: tip.palette.toolTipText
                font.pointSize: 12
                wrapMode: Text.Wrap
            }
        }
    }
}
