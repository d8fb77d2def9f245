import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// The manual connection: a pairing payload (pasted or typed), or the master register's address and
// port. Enter in the address field moves on to the port; Enter in the payload or the port field submits.
Rectangle {
    id: form

    required property VeltaPairingScreen controller
    property real screenWidth: width

    implicitHeight: content.implicitHeight + 36
    radius: 16
    color: VeltaPairingPalette.cardSurface
    border.width: 1
    border.color: VeltaPairingPalette.hairline

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        spacing: 10

        PairingFieldLabel {
            Layout.fillWidth: true
            text: form.controller.payloadLabel
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            PairingTextField {
                id: payloadField
                objectName: "velta_pairing_payload_field"
                Layout.fillWidth: true
                leadingIcon: "qr_code_2"
                text: form.controller._pairingPayloadController
                onTextEdited: form.controller._pairingPayloadController = text
                onAccepted: form.controller.submitManualConnection(false)
                placeholderText: form.controller.payloadHint
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            }

            PairingButton {
                objectName: "velta_paste_pairing_code_btn"
                kind: "outlined"
                iconName: "content_paste"
                iconOnly: VeltaPairingMetrics.isNarrow(form.screenWidth)
                text: form.controller.pasteText
                enabled: !form.controller.busy
                minHeight: VeltaPairingMetrics.prominentButtonHeight
                onClicked: form.controller.pastePairingPayload()
            }
        }

        PairingDivider {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
        }

        // Address and port side by side, 65 : 35 (anchored, so that a mirrored layout swaps them).
        Item {
            id: addressRow
            readonly property real gap: 10
            Layout.fillWidth: true
            implicitHeight: Math.max(addressColumn.implicitHeight, portColumn.implicitHeight)

            ColumnLayout {
                id: addressColumn
                anchors.left: parent.left
                anchors.top: parent.top
                width: (addressRow.width - addressRow.gap) * 0.65
                spacing: 6

                PairingFieldLabel {
                    Layout.fillWidth: true
                    text: form.controller.addressLabel
                }

                PairingTextField {
                    id: addressField
                    objectName: "velta_manual_ip_field"
                    Layout.fillWidth: true
                    text: form.controller._ipController
                    onTextEdited: form.controller._ipController = text
                    onAccepted: portField.forceActiveFocus()
                    placeholderText: form.controller.addressHint
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                }
            }

            ColumnLayout {
                id: portColumn
                anchors.right: parent.right
                anchors.top: parent.top
                width: (addressRow.width - addressRow.gap) * 0.35
                spacing: 6

                PairingFieldLabel {
                    Layout.fillWidth: true
                    text: form.controller.portLabel
                }

                PairingTextField {
                    id: portField
                    objectName: "velta_manual_port_field"
                    Layout.fillWidth: true
                    text: form.controller._portController
                    onTextEdited: form.controller._portController = text
                    onAccepted: form.controller.submitManualConnection(false)
                    placeholderText: form.controller.portHint
                    maximumLength: 5
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                }
            }
        }

        PairingButton {
            objectName: "velta_manual_connect_btn"
            Layout.fillWidth: true
            Layout.topMargin: 4
            kind: "filled"
            iconName: "link"
            busy: form.controller.busy
            enabled: !form.controller.busy
            text: form.controller.connectButtonText
            minHeight: VeltaPairingMetrics.connectButtonHeight
            onClicked: form.controller.submitManualConnection(false)
        }
    }
}
