import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Pairing

// The pairing screen's buttons. `kind`: "filled" (accent), "danger" (error red), "outlined" (light
// accent fill, accent edge) or "ghost" (text only). While `busy` a spinner takes the icon's place. With
// `iconOnly` the label becomes the tooltip and the accessible name; a long press shows the tooltip on a
// touch screen.
Button {
    id: button

    property string kind: "outlined"
    property string iconName: ""
    property bool mirrorIcon: false
    property bool busy: false
    property bool iconOnly: false
    property real minHeight: VeltaPairingMetrics.minTouchTarget
    property bool pressHeldTip: false

    readonly property bool isFilled: kind === "filled" || kind === "danger"
    readonly property color inkColor: kind === "filled" ? VeltaPairingPalette.accentInk
                                    : kind === "danger" ? VeltaPairingPalette.errorInk
                                    : VeltaPairingPalette.primaryText
    readonly property color iconColor: isFilled ? inkColor : VeltaPairingPalette.accent

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: Math.max(minHeight, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: iconOnly ? Math.max(minHeight, implicitContentWidth + leftPadding + rightPadding)
                            : implicitContentWidth + leftPadding + rightPadding
    leftPadding: iconOnly ? 10 : 16
    rightPadding: iconOnly ? 10 : 16
    topPadding: 8
    bottomPadding: 8
    opacity: enabled ? 1 : 0.45

    Accessible.name: text
    ToolTip.text: text
    ToolTip.visible: iconOnly && (hovered || pressHeldTip)
    ToolTip.delay: pressHeldTip ? 0 : 500

    onPressAndHold: {
        if (iconOnly) {
            pressHeldTip = true
            tipTimer.restart()
        }
    }

    Timer {
        id: tipTimer
        interval: 1500
        onTriggered: button.pressHeldTip = false
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            PairingSpinner {
                objectName: "velta_pairing_button_spinner"
                visible: button.busy
                size: 20
                color: button.iconColor
                anchors.verticalCenter: parent.verticalCenter
            }

            PairingIcon {
                visible: !button.busy && button.iconName !== ""
                name: button.iconName
                mirrorInRightToLeft: button.mirrorIcon
                size: 20
                color: button.iconColor
                anchors.verticalCenter: parent.verticalCenter
            }

            Text {
                textFormat: Text.PlainText
                visible: !button.iconOnly
                text: button.text
                color: button.kind === "ghost" ? VeltaPairingPalette.accent : button.inkColor
                font.pointSize: 11
                font.weight: Font.Bold
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        radius: 10
        color: button.kind === "filled" ? VeltaPairingPalette.accent
             : button.kind === "danger" ? VeltaPairingPalette.errorButtonFill
             : button.kind === "ghost" ? (button.down ? VeltaPairingPalette.accentSoftFill : "transparent")
             : (button.down ? VeltaPairingPalette.accentPressedFill : VeltaPairingPalette.accentSoftFill)
        opacity: button.isFilled && button.down ? 0.85 : 1
        border.width: button.visualFocus ? 2 : (button.kind === "outlined" ? 1 : 0)
        border.color: button.visualFocus ? (button.isFilled ? VeltaPairingPalette.primaryText
                                                            : VeltaPairingPalette.accent)
                                         : VeltaPairingPalette.accentTileEdge
    }
}
