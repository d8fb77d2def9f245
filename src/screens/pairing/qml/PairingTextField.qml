import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Pairing

// A one-line field of the pairing screen: input fill, hairline edge, accent edge while focused, muted
// hint, figures of equal width. An optional icon sits in front of the text.
TextField {
    id: field

    property string leadingIcon: ""
    readonly property real iconSpace: leadingIcon !== "" ? 44 : 14

    implicitHeight: 56
    leftPadding: mirrored ? 14 : iconSpace
    rightPadding: mirrored ? iconSpace : 14
    color: VeltaPairingPalette.primaryText
    placeholderTextColor: VeltaPairingPalette.hintText
    selectionColor: VeltaPairingPalette.accent
    selectedTextColor: VeltaPairingPalette.accentInk
    font: VeltaTypography.tabularFont(12, Font.DemiBold)
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    background: Rectangle {
        radius: 10
        color: VeltaPairingPalette.inputFill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? VeltaPairingPalette.accent : VeltaPairingPalette.hairline

        PairingIcon {
            visible: field.leadingIcon !== ""
            name: field.leadingIcon
            size: 20
            color: VeltaPairingPalette.mutedText
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 14
        }
    }
}
