import QtQuick
import QtQuick.Layouts
import Velta.Ui
import Velta.Board

// The band across the top of a dialog: an icon, a one-line title in heavy equal-width figures and the
// close control, on the band colour with rounded top corners and a rule below.
Item {
    id: band

    required property KdsLivePalette theme
    property string iconName
    property color iconColor: theme.mainInk
    property real iconSize: 24
    property string title
    property real titleFontSize: 18
    property bool iconClose: false
    property string closeKey
    property string closeLabel: qsTr("Fermer")
    property real radius: 14
    // Any extra item before the icon (the network dialog's status dot).
    default property alias leading: leadingSlot.data

    signal closeClicked()

    implicitHeight: Math.max(56, row.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        radius: band.radius
        color: band.theme.band
    }
    // Square lower corners under the rounded top ones.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(parent.height, band.radius)
        color: band.theme.band
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: band.theme.line
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 10
        spacing: 10

        Item {
            id: leadingSlot
            visible: children.length > 0
            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: childrenRect.height
        }
        KdsIcon {
            objectName: "kds_dialog_header_icon"
            visible: band.iconName.length > 0
            name: band.iconName
            size: band.iconSize
            color: band.iconColor
        }
        Text {
            objectName: "kds_dialog_title"
            Layout.fillWidth: true
            text: band.title
            textFormat: Text.PlainText
            color: band.theme.mainInk
            font: VeltaTypography.tabularFont(band.titleFontSize, Font.Black, 0.4)
            // One line: a long title shrinks before it is cut, so the count at its end stays readable.
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 10
            // Set, so that a mirrored dialog mirrors it: the title starts beside its icon whatever the
            // direction of its own text, instead of drifting to the close button.
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        KdsDialogCloseButton {
            objectName: band.closeKey
            theme: band.theme
            iconOnly: band.iconClose
            label: band.closeLabel
            onClicked: band.closeClicked()
        }
    }
}
