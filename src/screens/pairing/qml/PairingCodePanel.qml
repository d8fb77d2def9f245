import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// The 6-digit pairing code: who asks for it, and the field to type it in. Takes the keyboard focus
// whenever it appears (whatever brought it: a tapped card, the register's answer, a refused stored
// lease at start) and whenever the controller asks for it.
Rectangle {
    id: panel

    required property VeltaPairingScreen controller
    property real screenWidth: width
    readonly property alias pinField: pinField

    implicitHeight: content.implicitHeight + 36
    radius: 16
    color: VeltaPairingPalette.cardSurface
    border.width: 1.5
    border.color: VeltaPairingPalette.pinPanelEdge

    onVisibleChanged: {
        if (visible)
            pinField.forceActiveFocus()
    }
    Component.onCompleted: {
        if (visible)
            pinField.forceActiveFocus()
    }

    Connections {
        target: panel.controller
        function onPinFocusRequested() {
            pinField.forceActiveFocus()
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            PairingIcon {
                Layout.alignment: Qt.AlignTop
                name: "dialpad"
                size: 24
                color: VeltaPairingPalette.warning
            }

            Text {
                textFormat: Text.PlainText
                objectName: "velta_pairing_pin_title"
                Layout.fillWidth: true
                text: panel.controller.pinPanelTitle
                color: VeltaPairingPalette.primaryText
                font.pointSize: 13
                font.weight: Font.Black
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "velta_pairing_pin_explanation"
            Layout.fillWidth: true
            text: panel.controller.pinPanelExplanation
            color: VeltaPairingPalette.secondaryText
            font.pointSize: 10.5
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
        }

        PairingTextField {
            id: pinField
            objectName: "velta_pairing_pin_field"
            Layout.fillWidth: true
            implicitHeight: 60
            text: panel.controller._pinController
            onTextEdited: panel.controller._pinController = text
            onAccepted: panel.controller.submitManualConnection(true)
            placeholderText: panel.controller.pinHint
            maximumLength: 6
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
            horizontalAlignment: TextInput.AlignHCenter
            font: VeltaTypography.tabularFont(VeltaPairingMetrics.pinFontSize(panel.screenWidth) * 0.75,
                                              Font.Black,
                                              VeltaPairingMetrics.pinLetterSpacing(panel.screenWidth))
        }

        Flow {
            Layout.fillWidth: true
            spacing: 10

            PairingButton {
                objectName: "velta_pairing_pin_validate_btn"
                kind: "filled"
                iconName: "lock_open"
                busy: panel.controller.busy
                enabled: !panel.controller.busy
                text: panel.controller.pinValidateText
                minHeight: VeltaPairingMetrics.pinPanelButtonHeight
                onClicked: panel.controller.submitManualConnection(true)
            }

            PairingButton {
                objectName: "velta_pairing_pin_cancel_btn"
                kind: "outlined"
                enabled: !panel.controller.busy
                text: panel.controller.pinCancelText
                minHeight: VeltaPairingMetrics.pinPanelButtonHeight
                onClicked: panel.controller.cancelPinEntry()
            }
        }
    }
}
