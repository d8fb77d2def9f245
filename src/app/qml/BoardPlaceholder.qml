import QtQuick
import QtQuick.Layouts
import Velta 1.0

// Interim board: says the display is connected until the ticket board takes this place.
Item {
    id: screen
    objectName: "velta_board_placeholder"

    required property ShellPlaceholderModel model
    required property KdsLivePalette theme

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8

        Text {
            objectName: "velta_board_title"
            Layout.alignment: Qt.AlignHCenter
            text: screen.model.boardTitle
            color: screen.theme.mainInk
            font.pointSize: 24
            font.weight: Font.Bold
        }

        Text {
            objectName: "velta_board_status"
            Layout.alignment: Qt.AlignHCenter
            text: screen.model.statusText
            color: screen.model.statusColor
            font.pointSize: 14
        }
    }
}
