import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velta.Ui
import Velta.Board

// The network dialog: the link to the master register in six rows, the resynchronisation and the
// disconnection with its confirmation. Modal; a tap outside closes it (and, over the confirmation,
// closes only the confirmation, which answers no).
Popup {
    id: dialog
    objectName: "kds_network_dialog"

    required property KdsNetworkDialogModel model
    required property KdsLivePalette theme

    readonly property Item overlayItem: T.Overlay.overlay
    readonly property real screenWidth: overlayItem ? overlayItem.width : 0
    readonly property real screenHeight: overlayItem ? overlayItem.height : 0
    readonly property var layout: model.layoutFor(screenWidth, screenHeight)
    readonly property bool rightToLeft: parent ? parent.LayoutMirroring.enabled : false

    anchors.centerIn: T.Overlay.overlay
    width: Math.max(0, Math.min(layout.maxWidth, screenWidth - 2 * layout.edgeMargin))
    height: Math.max(0, Math.min(screenHeight - 2 * layout.edgeMargin,
                                 header.implicitHeight + body.contentHeight + 2 * padding))
    padding: layout.borderWidth
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    onClosed: dialog.model.notifyClosed()

    T.Overlay.modal: Rectangle {
        color: dialog.theme.scrim
    }

    Connections {
        target: dialog.model
        function onCloseRequested() { dialog.close() }
        function onConfirmationRequested() {
            confirm.answer = false
            confirm.open()
        }
    }

    background: Rectangle {
        color: dialog.theme.surface
        radius: dialog.layout.radius
        border.color: dialog.theme.strongLine
        border.width: dialog.layout.borderWidth
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: dialog.rightToLeft
        LayoutMirroring.childrenInherit: true
        spacing: 0

        KdsDialogHeaderBand {
            id: header
            Layout.fillWidth: true
            theme: dialog.theme
            title: dialog.model.title
            titleFontSize: dialog.layout.titleFontSize
            iconClose: true
            closeKey: "kds_network_close_btn"
            closeLabel: dialog.model.closeLabel
            radius: dialog.layout.radius - dialog.layout.borderWidth
            onCloseClicked: dialog.close()

            Rectangle {
                objectName: "kds_network_status_dot"
                width: 12
                height: 12
                radius: 6
                color: dialog.model.statusColor
            }
        }

        Flickable {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: bodyColumn
                width: body.width
                padding: dialog.layout.compact ? 14 : 18
                spacing: 0

                Repeater {
                    model: dialog.model.rows
                    delegate: Item {
                        id: infoRow
                        required property var modelData
                        required property int index
                        objectName: modelData.key
                        width: bodyColumn.width - 2 * bodyColumn.padding
                        height: 40

                        Text {
                            objectName: "kds_network_label"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width * 0.4 - 8
                            // Explicit, so that the right-to-left layout mirrors it.
                            horizontalAlignment: Text.AlignLeft
                            text: infoRow.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: dialog.theme.mutedInk
                            font.pointSize: 10.5
                            font.weight: Font.Black
                            font.letterSpacing: 1
                        }
                        Text {
                            objectName: "kds_network_value"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width * 0.6
                            horizontalAlignment: Text.AlignRight
                            text: infoRow.modelData.value
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: infoRow.modelData.valueColor
                            font: infoRow.modelData.tabular ? VeltaTypography.tabularFont(13.5, Font.Bold)
                                                            : Qt.font({ pointSize: 13.5, weight: Font.Bold })
                        }
                        Rectangle {
                            visible: infoRow.index < dialog.model.rows.length - 1
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: dialog.theme.line
                        }
                    }
                }

                Item {
                    width: 1
                    height: 14
                }
                Rectangle {
                    width: bodyColumn.width - 2 * bodyColumn.padding
                    height: 1
                    color: dialog.theme.strongLine
                }
                Item {
                    width: 1
                    height: 16
                }

                KdsDialogActionButton {
                    objectName: "kds_network_sync_btn"
                    width: bodyColumn.width - 2 * bodyColumn.padding
                    minimumHeight: dialog.layout.buttonHeight
                    radius: 10
                    fill: dialog.model.syncFill
                    ink: dialog.model.onFill
                    iconName: "sync"
                    label: dialog.model.syncLabel
                    busy: dialog.model.refreshing
                    onClicked: dialog.model.refresh()
                }
                Item {
                    width: 1
                    height: 10
                }
                KdsDialogActionButton {
                    objectName: "kds_network_disconnect_btn"
                    width: bodyColumn.width - 2 * bodyColumn.padding
                    minimumHeight: dialog.layout.buttonHeight
                    radius: 10
                    fill: dialog.theme.surface
                    ink: dialog.model.dangerInk
                    borderColor: dialog.model.dangerColor
                    borderWidth: 1.5
                    iconName: "link_off"
                    label: dialog.model.disconnectLabel
                    onClicked: dialog.model.confirmAndDisconnect()
                }
            }
        }
    }

    // "Déconnecter cet écran cuisine ?": closing it in any other way than its red button answers no.
    Popup {
        id: confirm
        objectName: "kds_disconnect_confirm_dialog"

        property bool answer: false

        parent: dialog.parent
        anchors.centerIn: T.Overlay.overlay
        width: Math.max(0, Math.min(dialog.layout.confirmMaxWidth,
                                    dialog.screenWidth - 2 * dialog.layout.confirmEdgeMargin))
        height: Math.max(0, Math.min(dialog.screenHeight - 2 * dialog.layout.confirmEdgeMargin,
                                     confirmBody.contentHeight + 2 * padding))
        padding: dialog.layout.borderWidth
        modal: true
        focus: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

        onClosed: dialog.model.answerDisconnect(confirm.answer)

        T.Overlay.modal: Rectangle {
            color: dialog.theme.scrim
        }

        background: Rectangle {
            color: dialog.theme.surface
            radius: dialog.layout.radius
            border.color: dialog.theme.strongLine
            border.width: 1
        }

        contentItem: Flickable {
            id: confirmBody
            LayoutMirroring.enabled: dialog.rightToLeft
            LayoutMirroring.childrenInherit: true
            clip: true
            contentWidth: width
            contentHeight: confirmColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: confirmColumn
                width: confirmBody.width
                padding: 22
                spacing: 12

                Text {
                    objectName: "kds_disconnect_confirm_title"
                    width: confirmColumn.width - 2 * confirmColumn.padding
                    text: dialog.model.confirmTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: dialog.theme.mainInk
                    font.pointSize: 17
                    font.weight: Font.Black
                }
                Text {
                    objectName: "kds_disconnect_confirm_text"
                    width: confirmColumn.width - 2 * confirmColumn.padding
                    text: dialog.model.confirmText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: dialog.theme.secondaryInk
                    font.pointSize: 14
                }
                Item {
                    width: 1
                    height: 4
                }
                Flow {
                    width: confirmColumn.width - 2 * confirmColumn.padding
                    layoutDirection: Qt.RightToLeft
                    spacing: 10

                    KdsDialogActionButton {
                        objectName: "kds_disconnect_confirm_btn"
                        fill: dialog.model.dangerColor
                        ink: dialog.model.onFill
                        iconName: "link_off"
                        label: dialog.model.confirmActionLabel
                        onClicked: {
                            confirm.answer = true
                            confirm.close()
                        }
                    }
                    KdsDialogActionButton {
                        objectName: "kds_disconnect_cancel_btn"
                        fill: dialog.theme.idleButtonFill
                        ink: dialog.theme.mainInk
                        borderColor: dialog.theme.strongLine
                        borderWidth: 1
                        label: dialog.model.confirmCancelLabel
                        onClicked: {
                            confirm.answer = false
                            confirm.close()
                        }
                    }
                }
            }
        }
    }
}
