import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// The stage column, the same in both layouts: notices, the pairing-code panel, the found master
// registers, the manual form and the demo button.
ColumnLayout {
    id: stage

    required property VeltaPairingScreen controller
    property real screenWidth: width

    objectName: "velta_pairing_stage"
    spacing: 14

    PairingRevokedBanner {
        objectName: "velta_pairing_revoked_banner"
        Layout.fillWidth: true
        visible: stage.controller.showRevokedBanner
        controller: stage.controller
    }

    PairingErrorNotice {
        objectName: "velta_pairing_client_error"
        Layout.fillWidth: true
        visible: stage.controller.showClientError
        message: stage.controller.clientErrorText
    }

    PairingErrorNotice {
        objectName: "velta_pairing_local_error"
        Layout.fillWidth: true
        visible: stage.controller.showLocalError
        message: stage.controller._localError
    }

    PairingCodePanel {
        objectName: "velta_pairing_pin_panel"
        Layout.fillWidth: true
        visible: stage.controller._showPinPanel
        controller: stage.controller
        screenWidth: stage.screenWidth
    }

    GridLayout {
        id: discoveryHeader
        Layout.fillWidth: true
        Layout.topMargin: 4
        readonly property bool oneLine: caption.implicitWidth + discoveryButtons.implicitWidth + columnSpacing
                                        <= stage.width
        columns: oneLine ? 2 : 1
        columnSpacing: 12
        rowSpacing: 8

        PairingCaption {
            id: caption
            objectName: "velta_pairing_detected_caption"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: stage.controller.detectedCaption
        }

        RowLayout {
            id: discoveryButtons
            Layout.alignment: discoveryHeader.oneLine ? (Qt.AlignRight | Qt.AlignVCenter) : Qt.AlignLeft
            spacing: 8

            PairingButton {
                objectName: "velta_refresh_discovery_btn"
                kind: "ghost"
                text: stage.controller.refreshText
                enabled: !stage.controller.busy
                onClicked: stage.controller.refreshDiscovery()
            }

            PairingButton {
                objectName: "velta_subnet_scan_btn"
                kind: "outlined"
                iconName: "lan"
                busy: stage.controller.isScanningSubnet
                text: stage.controller.scanButtonText
                enabled: stage.controller.scanEnabled
                onClicked: stage.controller.runSubnetScan()
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "velta_pairing_scan_message"
        Layout.fillWidth: true
        visible: stage.controller.showScanMessage
        text: stage.controller._scanMessage
        color: VeltaPairingPalette.secondaryText
        font.pointSize: 10
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignLeft
    }

    ColumnLayout {
        objectName: "velta_pairing_master_list"
        Layout.fillWidth: true
        spacing: 8
        visible: !stage.controller.showEmptyDiscovery

        Repeater {
            model: stage.controller.masters

            delegate: FocusableMasterCard {
                Layout.fillWidth: true
                screenWidth: stage.screenWidth
                disabled: stage.controller.busy
                transitionMs: stage.controller.cardTransitionMs
                connectText: stage.controller.cardConnectText
                onActivated: stage.controller.connectToDiscovered(masterKey)
            }
        }
    }

    PairingEmptyDiscoveryCard {
        objectName: "velta_pairing_empty_discovery"
        Layout.fillWidth: true
        visible: stage.controller.showEmptyDiscovery
        controller: stage.controller
    }

    PairingDivider {
        Layout.fillWidth: true
        Layout.topMargin: 8
    }

    PairingCaption {
        objectName: "velta_pairing_manual_caption"
        Layout.fillWidth: true
        text: stage.controller.manualCaption
    }

    PairingManualForm {
        objectName: "velta_pairing_manual_form"
        Layout.fillWidth: true
        controller: stage.controller
        screenWidth: stage.screenWidth
    }

    PairingButton {
        objectName: "velta_demo_mode_btn"
        Layout.fillWidth: true
        kind: "outlined"
        text: stage.controller.demoButtonText
        enabled: !stage.controller.busy
        minHeight: VeltaPairingMetrics.prominentButtonHeight
        onClicked: stage.controller.enterDemoMode()
    }
}
