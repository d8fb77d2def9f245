import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// A message of the stage column: a light red box with the crossed-out wireless icon.
Rectangle {
    id: notice

    property string message: ""

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: VeltaPairingPalette.errorNoticeFill
    border.width: 1
    border.color: VeltaPairingPalette.errorNoticeEdge

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        PairingIcon {
            Layout.alignment: Qt.AlignTop
            name: "wifi_off"
            size: 22
            color: VeltaPairingPalette.error
        }

        Text {
            textFormat: Text.PlainText
            objectName: "velta_pairing_notice_text"
            Layout.fillWidth: true
            text: notice.message
            color: VeltaPairingPalette.primaryText
            font.pointSize: 10.5
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
        }
    }
}
