import QtQuick
import Velta.Ui
import Velta.Pairing

// A small, bold, widely spaced caption in muted text.
Text {
    textFormat: Text.PlainText
    color: VeltaPairingPalette.mutedText
    font.pointSize: 8.5
    font.weight: Font.Bold
    font.letterSpacing: 1.4
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignLeft
}
