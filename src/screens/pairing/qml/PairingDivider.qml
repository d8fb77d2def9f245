import QtQuick
import Velta.Ui
import Velta.Pairing

Rectangle {
    implicitHeight: 1
    color: VeltaPairingPalette.hairline
}
