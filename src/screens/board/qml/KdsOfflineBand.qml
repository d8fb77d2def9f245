import QtQuick
import Velta.Ui
import Velta.Board

// The band across the top of the board while the register cannot be reached: readable from across
// the kitchen, in the palette's error colour. Every text and the alarm come from the view model.
Rectangle {
    id: band
    objectName: "kds_offline_band"

    required property KdsOfflineBandViewModel viewModel
    required property KdsLivePalette palette

    visible: viewModel.visible
    implicitHeight: visible ? Math.max(64, content.implicitHeight + 16) : 0
    color: palette.error

    Accessible.role: Accessible.AlertMessage
    Accessible.name: viewModel.lostText + ". " + viewModel.reconnectText + ". " + viewModel.pendingText

    // The alarm: a slow pulse of the whole band; none when motion is reduced.
    SequentialAnimation on opacity {
        running: band.visible && band.viewModel.pulsing
        loops: Animation.Infinite
        alwaysRunToEnd: false
        NumberAnimation { from: 1; to: 0.55; duration: 600; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 0.55; to: 1; duration: 600; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) band.opacity = 1
    }

    // The texts wrap onto a second line rather than be cut: at 1280 px a count of lost actions no
    // longer fits beside the others, and it is the one a cook must not miss. The data age is in the
    // header. Each text pads itself, so the gaps are the same in both directions and when mirrored.
    Flow {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        Item {
            width: 46
            height: 40
            KdsIcon {
                anchors.centerIn: parent
                name: "wifi_off"
                size: 30
                color: band.palette.onError
            }
        }
        Text {
            objectName: "kds_offline_band_lost"
            height: 40
            leftPadding: 8
            rightPadding: 8
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: band.viewModel.lostText
            color: band.palette.onError
            font.pointSize: 20
            font.weight: Font.ExtraBold
        }
        Text {
            objectName: "kds_offline_band_reconnect"
            height: 40
            leftPadding: 8
            rightPadding: 8
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: band.viewModel.reconnectText
            color: band.palette.onError
            font.pointSize: 16
            font.weight: Font.Bold
        }
        Text {
            objectName: "kds_offline_band_pending"
            height: 40
            leftPadding: 8
            rightPadding: 8
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: band.viewModel.pendingText
            color: band.palette.onError
            font.pointSize: 16
            font.weight: Font.Bold
        }
        Text {
            objectName: "kds_offline_band_lost_writes"
            visible: text.length > 0
            height: 40
            leftPadding: 8
            rightPadding: 8
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: band.viewModel.lostWritesText
            color: band.palette.onError
            font.pointSize: 16
            font.weight: Font.ExtraBold
            font.underline: true
        }
    }
}
