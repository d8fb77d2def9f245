import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// One label / value row of the identity rail.
RowLayout {
    id: row

    property string label: ""
    property string value: ""
    property bool tabular: false
    property alias valueItem: valueText

    spacing: 12

    Text {
        textFormat: Text.PlainText
        id: labelText
        Layout.fillWidth: true
        text: row.label
        color: VeltaPairingPalette.mutedText
        font.pointSize: 8
        font.weight: Font.Bold
        font.letterSpacing: 1.2
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }

    Text {
        textFormat: Text.PlainText
        id: valueText
        Layout.maximumWidth: Math.max(0, row.width - labelText.implicitWidth - row.spacing)
        text: row.value
        color: VeltaPairingPalette.primaryText
        font: row.tabular ? VeltaTypography.tabularFont(10, Font.Bold) : Qt.font({ pointSize: 10, weight: Font.Bold })
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
    }
}
