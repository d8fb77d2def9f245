import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velta.Ui
import Velta.Board

// The out-of-stock dialog: search, the three filter chips and the products with their state buttons.
// Modal; a tap outside closes it. The search block scrolls together with the list.
Popup {
    id: dialog
    objectName: "kds_stock_86_dialog"

    required property KdsStock86DialogModel model
    required property KdsLivePalette theme

    readonly property Item overlayItem: T.Overlay.overlay
    readonly property real screenWidth: overlayItem ? overlayItem.width : 0
    readonly property real screenHeight: overlayItem ? overlayItem.height : 0
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property var layout: model.layoutFor(screenWidth, screenHeight, keyboardHeight)
    readonly property bool rightToLeft: parent ? parent.LayoutMirroring.enabled : false
    readonly property real roomHeight: screenHeight - keyboardHeight

    x: Math.round((screenWidth - width) / 2)
    y: Math.round(Math.max(layout.edgeMarginV, (roomHeight - height) / 2))
    width: Math.max(0, Math.min(layout.maxWidth, screenWidth - 2 * layout.edgeMarginH))
    // The full height it may take, whatever the list holds: the dialog stays put while a search
    // narrows or widens the list under the cook's fingers.
    height: Math.max(0, Math.min(layout.maxHeight, roomHeight - 2 * layout.edgeMarginV))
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
            iconName: "block"
            iconColor: dialog.model.titleIconColor
            iconSize: dialog.layout.headerIconSize
            title: dialog.model.title
            titleFontSize: dialog.layout.titleFontSize
            iconClose: dialog.layout.iconClose
            closeKey: "kds_stock_86_close_btn"
            closeLabel: dialog.model.closeLabel
            radius: dialog.layout.radius - dialog.layout.borderWidth
            onCloseClicked: dialog.close()
        }

        ListView {
            id: list
            objectName: "kds_stock_86_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.model.rows
            spacing: dialog.layout.rowSpacing
            bottomMargin: dialog.layout.listMargin
            boundsBehavior: Flickable.StopAtBounds
            // No current row: a list view gives the keyboard focus to its current row whenever the rows
            // change, which would take it from the search field in its header after every letter.
            currentIndex: -1
            keyNavigationEnabled: false

            header: Column {
                width: list.width
                topPadding: dialog.layout.searchPaddingTop
                spacing: 0

                Column {
                    x: dialog.layout.searchPaddingH
                    width: parent.width - 2 * dialog.layout.searchPaddingH
                    spacing: 8
                    bottomPadding: dialog.layout.searchPaddingBottom

                    TextField {
                        id: search
                        objectName: "kds_stock_86_search_field"
                        width: parent.width
                        implicitHeight: 56
                        text: dialog.model.query
                        onTextChanged: dialog.model.setQuery(text)
                        placeholderText: dialog.model.searchHint
                        placeholderTextColor: dialog.theme.mutedInk
                        color: dialog.theme.mainInk
                        selectionColor: dialog.theme.accent
                        selectedTextColor: dialog.theme.onPrimary
                        font.pointSize: 14
                        leftPadding: dialog.rightToLeft ? (clearButton.visible ? 56 : 14) : 42
                        rightPadding: dialog.rightToLeft ? 42 : (clearButton.visible ? 56 : 14)
                        inputMethodHints: Qt.ImhNoPredictiveText
                        Accessible.name: dialog.model.searchHint

                        background: Rectangle {
                            radius: 10
                            color: dialog.theme.band
                            border.color: search.activeFocus ? dialog.theme.accent : dialog.theme.line
                            border.width: search.activeFocus ? 1.5 : 1
                        }

                        KdsIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            x: dialog.rightToLeft ? parent.width - width - 12 : 12
                            name: "search"
                            size: 20
                            color: dialog.theme.mutedInk
                        }

                        KdsTipButton {
                            id: clearButton
                            objectName: "kds_stock_86_search_clear_btn"
                            visible: dialog.model.canClearQuery
                            anchors.verticalCenter: parent.verticalCenter
                            // The field's whole height at its end: a finger-sized target.
                            x: dialog.rightToLeft ? 0 : parent.width - width
                            implicitWidth: 56
                            implicitHeight: 56
                            Accessible.role: Accessible.Button
                            Accessible.name: "Effacer la recherche"
                            onClicked: dialog.model.clearQuery()
                            background: Item {}
                            contentItem: Item {
                                KdsIcon {
                                    anchors.centerIn: parent
                                    name: "close"
                                    size: 20
                                    color: dialog.theme.mutedInk
                                }
                            }
                        }
                    }

                    Flow {
                        objectName: "kds_stock_86_filters"
                        width: parent.width
                        spacing: dialog.layout.chipSpacing

                        Repeater {
                            model: dialog.model.filterChips
                            delegate: AbstractButton {
                                id: chip
                                required property var modelData
                                objectName: modelData.key
                                focusPolicy: Qt.NoFocus
                                checkable: false
                                implicitHeight: dialog.layout.chipHeight
                                implicitWidth: chipText.implicitWidth + 28
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.label
                                Accessible.checked: modelData.selected
                                onClicked: dialog.model.setFilter(chip.modelData.filter)
                                background: Rectangle {
                                    radius: 10
                                    color: chip.modelData.fill
                                    border.color: chip.modelData.selected ? chip.modelData.fill : dialog.theme.line
                                    border.width: 1
                                }
                                contentItem: Item {
                                    Text {
                                        id: chipText
                                        anchors.centerIn: parent
                                        text: chip.modelData.label
                                        textFormat: Text.PlainText
                                        color: chip.modelData.ink
                                        font: VeltaTypography.tabularFont(13, Font.ExtraBold)
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: dialog.theme.line
                }
                Item {
                    width: 1
                    height: dialog.layout.listMargin
                }
            }

            footer: Item {
                width: list.width
                height: dialog.model.isEmpty ? emptyText.implicitHeight + 32 : 0
                visible: dialog.model.isEmpty
                Text {
                    id: emptyText
                    objectName: "kds_stock_86_empty_text"
                    anchors.centerIn: parent
                    width: parent.width - 2 * dialog.layout.listMargin
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.model.emptyText
                    textFormat: Text.PlainText
                    color: dialog.theme.mutedInk
                    font.pointSize: 14
                    font.weight: Font.DemiBold
                }
            }

            delegate: Item {
                id: slot

                required property string productId
                required property string rowKey
                required property string toggleKey
                required property string label
                required property string category
                required property bool is86
                required property bool busy
                required property string stateLabel
                required property string narrowStateLabel
                required property string stateIcon
                required property color stateFill
                required property color stateInk
                required property string accessibleLabel
                required property color borderColor
                required property real borderWidth

                width: ListView.view.width
                height: row.height

                Rectangle {
                    id: row
                    objectName: slot.rowKey
                    x: dialog.layout.listMargin
                    width: parent.width - 2 * dialog.layout.listMargin
                    height: content.implicitHeight + 2 * dialog.layout.rowPaddingV
                    radius: 10
                    color: dialog.theme.band
                    border.color: slot.borderColor
                    border.width: slot.borderWidth

                    RowLayout {
                        id: content
                        anchors.fill: parent
                        anchors.leftMargin: dialog.layout.rowPaddingH
                        anchors.rightMargin: dialog.layout.rowPaddingH
                        anchors.topMargin: dialog.layout.rowPaddingV
                        anchors.bottomMargin: dialog.layout.rowPaddingV
                        spacing: dialog.layout.buttonGap

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 3

                            Text {
                                objectName: "kds_86_label"
                                Layout.fillWidth: true
                                // Set, so that it mirrors: a Latin name starts at the row's start too.
                                horizontalAlignment: Text.AlignLeft
                                text: slot.label
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: dialog.theme.mainInk
                                font.pointSize: dialog.layout.labelFontSize
                                font.weight: Font.Black
                                font.strikeout: slot.is86
                            }
                            Text {
                                objectName: "kds_86_category"
                                Layout.fillWidth: true
                                // Set, so that it mirrors: a Latin name starts at the row's start too.
                                horizontalAlignment: Text.AlignLeft
                                text: slot.category
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                color: dialog.theme.secondaryInk
                                font.pointSize: dialog.layout.categoryFontSize
                            }
                        }

                        KdsDialogActionButton {
                            objectName: slot.toggleKey
                            Layout.preferredWidth: dialog.layout.buttonWidth
                            Layout.preferredHeight: dialog.layout.buttonHeight
                            Layout.alignment: Qt.AlignVCenter
                            inset: 8
                            radius: 9
                            fill: slot.stateFill
                            ink: slot.stateInk
                            iconName: slot.stateIcon
                            label: dialog.layout.narrow ? slot.narrowStateLabel : slot.stateLabel
                            fontSize: dialog.layout.narrow ? 13 : 13.5
                            busy: slot.busy
                            Accessible.name: slot.accessibleLabel
                            onClicked: dialog.model.toggle(slot.productId)
                        }
                    }
                }
            }
        }
    }
}
