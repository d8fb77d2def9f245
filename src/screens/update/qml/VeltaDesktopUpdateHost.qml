import QtQuick
import QtQuick.Controls.Basic

// Wraps the screen the root shows and, while an update is on offer, floats the update banner at its
// top-left corner, below `topInset` (the board's header, so the banner never hides the connection dot
// or the store's name). A tap on the banner opens the update dialog; the cross puts the offer aside.
Item {
    id: host
    objectName: "velta_desktop_update_host"

    required property QtObject model
    default property alias content: screenArea.data
    property real topInset: 0

    Item {
        id: screenArea
        objectName: "velta_desktop_update_screen"
        anchors.fill: parent
    }

    AbstractButton {
        id: pill
        objectName: "velta_desktop_update_pill"
        visible: host.model.showBanner
        x: host.model.bannerLeftMargin
        y: host.topInset + host.model.bannerTopMargin
        z: 1
        // Summed from the parts: a hidden pill's row does not lay its items out.
        implicitWidth: leftPadding + dot.width + label.implicitWidth + 10
                       + (host.model.canDismiss ? dismiss.implicitWidth + 10 : 0) + rightPadding
        implicitHeight: 44
        leftPadding: 14
        rightPadding: host.model.canDismiss ? 0 : 16
        onClicked: host.model.openDialog()

        background: Item {
            // Raised: a soft shadow under the pill.
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 3
                anchors.bottomMargin: -3
                radius: height / 2
                color: host.model.bannerShadowColor
            }
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: host.model.bannerColor
                border.color: host.model.bannerEdgeColor
                border.width: 1
            }
        }

        contentItem: Row {
            spacing: 10

            Rectangle {
                id: dot
                anchors.verticalCenter: parent.verticalCenter
                width: 9
                height: 9
                radius: 4.5
                color: host.model.bannerDotColor
            }

            Text {
                textFormat: Text.PlainText
                id: label
                objectName: "velta_desktop_update_pill_text"
                anchors.verticalCenter: parent.verticalCenter
                text: host.model.bannerText
                color: host.model.bannerTextColor
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }

            AbstractButton {
                id: dismiss
                objectName: "velta_desktop_update_dismiss"
                anchors.verticalCenter: parent.verticalCenter
                visible: host.model.canDismiss
                // A finger-sized target around a small drawn cross.
                implicitWidth: 44
                implicitHeight: 44
                onClicked: host.model.dismiss()

                contentItem: Text {
                    text: "close"
                    font.family: "Material Icons"
                    font.pixelSize: 16
                    color: host.model.bannerTextColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        radius: width / 2
                        color: host.model.bannerTextColor
                        opacity: dismiss.down ? 0.25 : 0.12
                    }
                }
            }
        }
    }

    VeltaDesktopUpdateDialog {
        id: dialog
        model: host.model.dialog
    }

    Connections {
        target: host.model
        function onDialogRequested() {
            dialog.open()
        }
    }
}
