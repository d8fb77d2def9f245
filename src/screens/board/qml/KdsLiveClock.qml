import QtQuick
import Velta.Ui
import Velta.Board

// The header's live clock, hh:mm:ss in figures of equal width so that nothing beside it moves.
Rectangle {
    id: clock

    required property KdsHeaderBarViewModel viewModel
    required property KdsLivePalette theme
    property real fontSize: 20
    property real clockHeight: 48

    objectName: "kds_live_clock"
    implicitWidth: clockText.implicitWidth + 20
    implicitHeight: clockHeight
    radius: 8
    color: theme.band
    border.color: theme.line
    border.width: 1

    Text {
        textFormat: Text.PlainText
        id: clockText
        anchors.centerIn: parent
        text: clock.viewModel.clockText
        color: clock.theme.mainInk
        font: VeltaTypography.tabularFont(clock.fontSize, Font.Black)
    }
}
