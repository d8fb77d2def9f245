import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// Over the bottom of the board: the pill of the new tickets not seen yet (a tap scrolls to the
// first) and the count of the cards below the fold. The card list counts them; this only shows them.
Item {
    id: signs

    required property KdsTicketCardListModel cards
    required property KdsLivePalette theme
    // Where a tap on the pill scrolls the board to.
    signal scrollRequested(real contentY)

    Button {
        id: pill
        objectName: "kds_new_tickets_pill"
        visible: signs.cards.unseenNewCount > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        implicitHeight: 60
        implicitWidth: pillLabel.implicitWidth + 48
        onClicked: signs.scrollRequested(signs.cards.firstUnseenScrollTop())
        background: Rectangle {
            radius: height / 2
            color: signs.theme.accent
            border.color: signs.theme.surface
            border.width: 3
        }
        contentItem: Text {
            id: pillLabel
            objectName: "kds_new_tickets_pill_text"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: signs.cards.unseenNewText
            color: signs.theme.onPrimary
            font.pointSize: 17
            font.weight: Font.Black
        }
    }

    Rectangle {
        objectName: "kds_below_fold_sign"
        visible: signs.cards.belowFoldCount > 0
        anchors.right: parent.right // mirrored with the layout
        anchors.bottom: parent.bottom
        anchors.rightMargin: 22
        anchors.bottomMargin: 22
        width: belowText.implicitWidth + 28
        height: 48
        radius: 12
        color: signs.theme.mainInk
        border.color: signs.theme.surface
        border.width: 2

        Text {
            id: belowText
            objectName: "kds_below_fold_text"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: signs.cards.belowFoldText
            color: signs.theme.surface
            font.pointSize: 15
            font.weight: Font.Black
        }
    }
}
