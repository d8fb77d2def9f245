import QtQuick
import Velta 1.0

Rectangle {
    implicitHeight: 1
    color: VeltaPairingPalette.hairline
}
