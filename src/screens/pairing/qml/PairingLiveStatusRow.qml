import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// The status dot and the status line of the connection state.
RowLayout {
    id: row

    required property VeltaPairingScreen controller

    spacing: 10

    DiscoveryPulseDot {
        objectName: "velta_pairing_status_dot"
        Layout.alignment: Qt.AlignVCenter
        color: row.controller.statusDotColor
        active: row.controller.statusDotActive
        reducedMotion: row.controller.reducedMotion
        periodMs: row.controller.statusPulsePeriodMs
    }

    Text {
        textFormat: Text.PlainText
        objectName: "velta_pairing_status_text"
        Layout.fillWidth: true
        text: row.controller.statusText
        color: VeltaPairingPalette.primaryText
        font.pointSize: 11
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignLeft
    }
}
