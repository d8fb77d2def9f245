import QtQuick
import Velta.Ui
import Velta.Pairing

Text {
    textFormat: Text.PlainText
    color: VeltaPairingPalette.secondaryText
    font.pointSize: 9.5
    font.weight: Font.DemiBold
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignLeft
}
