import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velta.Ui
import Velta.Board

// The recall dialog: the finished tickets, newest first, each with its "Rappeler" button. Modal; a tap
// outside closes it. Everything it shows comes from the model; every tap goes back to it.
Popup {
    id: dialog
    objectName: "kds_recall_dialog"

    required property KdsRecallDialogModel model
    required property KdsLivePalette theme

    readonly property Item overlayItem: T.Overlay.overlay
    readonly property real screenWidth: overlayItem ? overlayItem.width : 0
    readonly property real screenHeight: overlayItem ? overlayItem.height : 0
    readonly property var layout: model.layoutFor(screenWidth, screenHeight)
    // Popups live in the window's overlay, outside the screen's item tree: they take the screen's
    // mirroring (the Arabic locale) explicitly.
    readonly property bool rightToLeft: parent ? parent.LayoutMirroring.enabled : false
    readonly property real bodyImplicitHeight: model.isEmpty
                                               ? emptyState.implicitHeight + 48
                                               : list.contentHeight + 2 * layout.listMargin

    anchors.centerIn: T.Overlay.overlay
    width: Math.max(0, Math.min(layout.maxWidth, screenWidth - 2 * layout.edgeMarginH))
    height: Math.max(0, Math.min(layout.maxHeight, screenHeight - 2 * layout.edgeMarginV,
                                 header.implicitHeight + bodyImplicitHeight + 2 * padding))
    padding: layout.borderWidth
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    onClosed: dialog.model.notifyClosed()

    // The same dark scrim as the other dialogs: the board behind must not compete with the list.
    T.Overlay.modal: Rectangle {
        objectName: "kds_recall_dialog_scrim"
        color: dialog.theme.scrim
    }

    Connections {
        target: dialog.model
        function onCloseRequested() { dialog.close() }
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
            iconName: "history"
            iconSize: dialog.layout.headerIconSize
            title: dialog.model.title
            titleFontSize: dialog.layout.titleFontSize
            iconClose: dialog.layout.iconClose
            closeKey: "kds_recall_close_btn"
            closeLabel: dialog.model.closeLabel
            radius: dialog.layout.radius - dialog.layout.borderWidth
            onCloseClicked: dialog.close()
        }

        ListView {
            id: list
            objectName: "kds_recall_list"
            visible: !dialog.model.isEmpty
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.model.rows
            spacing: dialog.layout.rowSpacing
            topMargin: dialog.layout.listMargin
            bottomMargin: dialog.layout.listMargin
            leftMargin: dialog.layout.listMargin
            rightMargin: dialog.layout.listMargin
            boundsBehavior: Flickable.StopAtBounds

            delegate: Rectangle {
                id: row

                required property string orderId
                required property string rowKey
                required property string actionKey
                required property string title
                required property string chipText
                required property bool isVoid
                required property string timeText
                required property string summary
                required property bool recalling

                objectName: rowKey
                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                implicitHeight: grid.implicitHeight + 2 * dialog.layout.rowPadding
                height: implicitHeight
                radius: 10
                color: dialog.theme.band
                // The row chosen with the arrow keys carries the board's focus ring.
                readonly property bool keyChosen: dialog.model.keyChoice === orderId
                border.color: keyChosen ? dialog.theme.accent : dialog.theme.line
                border.width: keyChosen ? 4 : 1

                onKeyChosenChanged: if (keyChosen) ListView.view.positionViewAtIndex(index, ListView.Contain)
                required property int index

                GridLayout {
                    id: grid
                    anchors.fill: parent
                    anchors.margins: dialog.layout.rowPadding
                    columns: dialog.layout.stacked ? 1 : 2
                    columnSpacing: dialog.layout.buttonGap
                    rowSpacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 6

                        Flow {
                            id: titleLine
                            Layout.fillWidth: true
                            spacing: 8

                            FontMetrics {
                                id: titleMetrics
                                font: rowTitle.font
                            }
                            Text {
                                id: rowTitle
                                objectName: "kds_recall_ticket_title"
                                width: Math.min(implicitWidth, titleLine.width)
                                text: row.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: dialog.theme.mainInk
                                font: VeltaTypography.tabularFont(dialog.layout.rowTitleFontSize, Font.Black)
                            }
                            // The chip and the time sit on the middle of the title's first line.
                            Item {
                                height: titleMetrics.height
                                width: chip.width
                                Rectangle {
                                    id: chip
                                    objectName: "kds_recall_ticket_chip"
                                    anchors.verticalCenter: parent.verticalCenter
                                    height: chipLabel.implicitHeight + 6
                                    width: chipLabel.implicitWidth + 14
                                    radius: 6
                                    color: row.isVoid ? dialog.model.voidChipFill : dialog.theme.idleButtonFill
                                    // The idle fill is the row's own colour in the light palette.
                                    border.color: row.isVoid ? dialog.model.voidChipFill : dialog.theme.line
                                    border.width: 1
                                    Text {
                                        id: chipLabel
                                        anchors.centerIn: parent
                                        text: row.chipText
                                        textFormat: Text.PlainText
                                        color: row.isVoid ? dialog.model.voidChipInk : dialog.theme.secondaryInk
                                        font.pointSize: 11
                                        font.weight: Font.Black
                                        font.letterSpacing: 0.5
                                    }
                                }
                            }
                            Text {
                                objectName: "kds_recall_ticket_time"
                                height: titleMetrics.height
                                verticalAlignment: Text.AlignVCenter
                                text: row.timeText
                                textFormat: Text.PlainText
                                color: dialog.theme.mutedInk
                                font: VeltaTypography.tabularFont(13, Font.Bold)
                            }
                        }

                        Text {
                            objectName: "kds_recall_ticket_summary"
                            Layout.fillWidth: true
                            // Set, so that it mirrors: a Latin summary starts at the row's start too.
                            horizontalAlignment: Text.AlignLeft
                            text: row.summary
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: dialog.theme.secondaryInk
                            font.pointSize: dialog.layout.summaryFontSize
                        }
                    }

                    KdsDialogActionButton {
                        objectName: row.actionKey
                        Layout.fillWidth: dialog.layout.stacked
                        Layout.alignment: Qt.AlignVCenter
                        fill: dialog.model.actionFill
                        ink: dialog.model.actionInk
                        iconName: "undo"
                        label: dialog.model.actionLabel
                        busy: row.recalling
                        onClicked: dialog.model.recall(row.orderId)
                    }
                }
            }
        }

        Item {
            objectName: "kds_recall_empty_state"
            visible: dialog.model.isEmpty
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                id: emptyState
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 10

                KdsIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "check_circle_outline"
                    size: dialog.layout.emptyIconSize
                    color: dialog.theme.mutedInk
                }
                Text {
                    objectName: "kds_recall_empty_title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.model.emptyTitle
                    textFormat: Text.PlainText
                    color: dialog.theme.mainInk
                    font.pointSize: 17
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.model.emptyText
                    textFormat: Text.PlainText
                    color: dialog.theme.mutedInk
                    font.pointSize: 14
                }
            }
        }
    }
}
