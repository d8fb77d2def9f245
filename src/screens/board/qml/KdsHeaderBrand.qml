import QtQuick
import Velta.Ui
import Velta.Board

// Connection dot, "VELTA KDS · store" and the badge with the number of tickets on the board.
Item {
    id: brand

    required property KdsHeaderBarViewModel viewModel
    required property KdsLivePalette theme
    property bool compactPhone: false

    implicitWidth: dotBox.width + 8 + brandText.implicitWidth + 8 + badge.width
    implicitHeight: Math.max(badge.height, brandText.implicitHeight)

    Item {
        id: dotBox
        width: brand.compactPhone ? 9 : 11
        height: width
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter

        // A soft glow while the link is up.
        Rectangle {
            visible: brand.viewModel.dotGlow
            anchors.centerIn: parent
            width: parent.width + 8
            height: width
            radius: width / 2
            color: brand.viewModel.dotColor
            opacity: 0.28
        }
        Rectangle {
            objectName: "kds_connection_dot"
            anchors.fill: parent
            radius: width / 2
            color: brand.viewModel.dotColor
        }
    }

    Text {
        textFormat: Text.PlainText
        id: brandText
        objectName: "kds_brand_text"
        anchors.left: dotBox.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, brand.width - dotBox.width - 16 - badge.width))
        text: brand.compactPhone ? brand.viewModel.compactBrandText : brand.viewModel.brandText
        color: brand.theme.mainInk
        font.pointSize: brand.compactPhone ? 13.5 : 16
        font.weight: Font.Black
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Rectangle {
        id: badge
        objectName: "kds_active_ticket_badge"
        anchors.left: brandText.right
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(height, badgeText.implicitWidth + 14)
        height: badgeText.implicitHeight + 4
        radius: height / 2
        color: brand.viewModel.ticketBadgeFill
        Text {
            textFormat: Text.PlainText
            id: badgeText
            anchors.centerIn: parent
            text: brand.viewModel.ticketCountText
            color: brand.viewModel.ticketBadgeInk
            font: VeltaTypography.tabularFont(brand.compactPhone ? 12 : 14, Font.Black)
        }
    }
}
