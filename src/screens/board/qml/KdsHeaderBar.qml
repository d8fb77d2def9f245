import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velta.Ui
import Velta.Board

// The band at the top of the board: brand and link state, ticket count, controls and live clock on
// the first row, the station pills on the second. Its size class follows its own width and the
// window's height (`layoutFor`); it holds no state and only reports the taps.
Item {
    id: bar

    required property KdsHeaderBarViewModel viewModel
    required property KdsLivePalette palette
    // The short class follows the window, not the bar.
    property real windowHeight: Window.height > 0 ? Window.height : 720

    signal stationChosen(string code)
    signal soundToggled()
    signal themeToggled()
    signal recallRequested()
    signal undoRequested()
    signal stock86Requested()
    signal networkRequested()
    signal statsRequested()

    readonly property var lay: viewModel.layoutFor(width, windowHeight)

    objectName: "kds_header_bar"
    implicitHeight: lay.topRowHeight + lay.stationRowHeight

    function runOverflowAction(action) {
        if (action === "sound")
            bar.soundToggled()
        else if (action === "theme")
            bar.themeToggled()
        else if (action === "undoLast")
            bar.undoRequested()
        else if (action === "network")
            bar.networkRequested()
        else if (action === "stats")
            bar.statsRequested()
    }

    Column {
        width: bar.width

        // ---- top row ----
        Rectangle {
            id: topRow
            width: parent.width
            height: bar.lay.topRowHeight
            color: bar.viewModel.topRowColor

            Loader {
                id: topRowContent
                anchors.fill: parent
                anchors.leftMargin: bar.lay.sidePadding
                anchors.rightMargin: bar.lay.sidePadding
                sourceComponent: bar.lay.widthClass === "phone" ? phoneRow
                               : bar.lay.widthClass === "medium" ? mediumRow : wideRow
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: bar.palette.line
            }
        }

        // ---- station row ----
        Rectangle {
            id: stationRow
            objectName: "kds_station_row"
            width: parent.width
            height: bar.lay.stationRowHeight
            color: bar.viewModel.stationRowColor

            KdsLeadingScroller {
                id: pillScroller
                objectName: "kds_station_scroller"
                anchors.fill: parent
                anchors.topMargin: bar.lay.stationRowVerticalPadding
                anchors.bottomMargin: bar.lay.stationRowVerticalPadding + 1
                contentWidth: Math.max(width, pillRow.width + 24)

                Row {
                    id: pillRow
                    anchors.left: parent.left // mirrored with the layout
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    // A count, not the list: a new count on a pill updates that pill instead of
                    // creating the seven again.
                    Repeater {
                        model: bar.viewModel.stationPills.length
                        delegate: KdsStationPill {
                            required property int index
                            look: bar.viewModel.stationPills[index]
                            theme: bar.palette
                            compact: bar.lay.compactPills
                            pillHeight: bar.lay.pillHeight
                            onClicked: bar.stationChosen(look.code)
                        }
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: bar.palette.line
            }
        }
    }

    // ---- the three width classes of the top row ----
    Component {
        id: wideRow
        RowLayout {
            spacing: bar.lay.brandGap
            KdsHeaderBrand {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                viewModel: bar.viewModel
                theme: bar.palette
            }
            Loader {
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: fullCluster
            }
        }
    }

    Component {
        id: mediumRow
        RowLayout {
            spacing: bar.lay.brandGap
            KdsHeaderBrand {
                objectName: "kds_header_brand"
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredWidth: Math.min(implicitWidth, bar.lay.brandMaxWidth)
                Layout.maximumWidth: bar.lay.brandMaxWidth
                viewModel: bar.viewModel
                theme: bar.palette
            }
            // Opens on its leading buttons, on the right when mirrored, beside the brand.
            KdsLeadingScroller {
                objectName: "kds_control_scroller"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: Math.max(width, clusterLoader.width)
                Loader {
                    id: clusterLoader
                    anchors.left: parent.left // mirrored with the layout
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: fullCluster
                }
            }
        }
    }

    Component {
        id: phoneRow
        RowLayout {
            spacing: bar.lay.brandGap
            KdsHeaderBrand {
                objectName: "kds_header_brand"
                Layout.fillWidth: true
                Layout.maximumWidth: bar.lay.brandMaxWidth
                Layout.alignment: Qt.AlignVCenter
                compactPhone: true
                viewModel: bar.viewModel
                theme: bar.palette
            }
            Item {
                Layout.fillWidth: true
            }
            Loader {
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: phoneCluster
            }
        }
    }

    // ---- the full cluster: labelled buttons, clock, network ----
    Component {
        id: fullCluster
        Row {
            objectName: "kds_full_cluster"
            Row {
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                KdsHeaderButton {
                    look: bar.viewModel.stockButton
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.stock86Requested()
                }
                KdsHeaderButton {
                    look: bar.viewModel.soundButton
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.soundToggled()
                }
                KdsHeaderButton {
                    look: bar.viewModel.themeButton
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.themeToggled()
                }
                KdsHeaderButton {
                    look: bar.viewModel.recallButton
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.recallRequested()
                }
                KdsHeaderButton {
                    look: bar.viewModel.undoButton
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.undoRequested()
                }
                KdsHeaderButton {
                    look: bar.viewModel.statsButton
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.statsRequested()
                }
            }
            Item {
                width: 8
                height: 1
            }
            // While the register cannot be reached: how old the board's data is, beside the clock
            // that tells the time now; on two short lines, so the brand keeps its room.
            Item {
                visible: dataAge.text.length > 0
                width: dataAgeChip.width + 6
                height: bar.lay.controlHeight
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    id: dataAgeChip
                    objectName: "kds_header_data_age_chip"
                    width: dataAge.width + 16
                    height: parent.height
                    radius: 8
                    color: bar.palette.error // the band's colour: the same alert
                    Text {
                        id: dataAge
                        objectName: "kds_header_data_age"
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, 100)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        lineHeight: 0.9
                        textFormat: Text.PlainText
                        text: bar.viewModel.dataAgeText
                        color: bar.palette.onError
                        font: VeltaTypography.tabularFont(bar.lay.isShort ? 9.5 : 11, Font.ExtraBold)
                    }
                }
            }
            KdsLiveClock {
                anchors.verticalCenter: parent.verticalCenter
                viewModel: bar.viewModel
                theme: bar.palette
                fontSize: bar.lay.clockFontSize
                clockHeight: bar.lay.controlHeight
            }
            Item {
                width: 6
                height: 1
            }
            KdsHeaderButton {
                anchors.verticalCenter: parent.verticalCenter
                look: bar.viewModel.networkButton
                theme: bar.palette
                fontSize: bar.lay.buttonFontSize
                inset: bar.lay.buttonInset
                buttonHeight: bar.lay.controlHeight
                onClicked: bar.networkRequested()
            }
        }
    }

    // ---- the phone cluster: icon buttons with badges, small clock, overflow menu ----
    Component {
        id: phoneCluster
        Row {
            objectName: "kds_phone_cluster"
            spacing: 4
            KdsCompactIconButton {
                look: bar.viewModel.compactStockButton
                theme: bar.palette
                onClicked: bar.stock86Requested()
            }
            KdsCompactIconButton {
                look: bar.viewModel.compactRecallButton
                theme: bar.palette
                onClicked: bar.recallRequested()
            }
            KdsLiveClock {
                viewModel: bar.viewModel
                theme: bar.palette
                fontSize: bar.lay.clockFontSize
                clockHeight: 44
            }
            KdsTipButton {
                id: overflowButton
                objectName: "kds_overflow_menu_btn"
                width: 44
                height: 44
                tooltip: bar.viewModel.overflowTooltip
                Accessible.name: bar.viewModel.overflowTooltip
                onClicked: overflowMenu.open()
                background: Rectangle {
                    radius: 8
                    color: bar.palette.idleButtonFill
                    border.color: bar.palette.strongLine
                    border.width: 1
                }
                contentItem: Item {
                    KdsIcon {
                        anchors.centerIn: parent
                        name: "more_vert"
                        size: 20
                        color: bar.palette.mainInk
                    }
                }

                Menu {
                    id: overflowMenu
                    objectName: "kds_overflow_menu"
                    y: overflowButton.height + 4
                    x: overflowButton.width - width

                    background: Rectangle {
                        implicitWidth: 220
                        radius: 10
                        color: bar.palette.surface
                        border.color: bar.palette.strongLine
                        border.width: 1
                    }

                    Instantiator {
                        model: bar.viewModel.overflowEntries
                        delegate: MenuItem {
                            id: entry
                            required property var modelData
                            objectName: modelData.key
                            text: modelData.label
                            onTriggered: bar.runOverflowAction(modelData.action)
                            background: Rectangle {
                                color: entry.highlighted ? bar.palette.band : bar.palette.surface
                                radius: 8
                            }
                            contentItem: Row {
                                spacing: 10
                                leftPadding: 4
                                KdsIcon {
                                    objectName: "kds_menu_icon"
                                    name: entry.modelData.icon
                                    size: 20
                                    color: entry.modelData.iconColor
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: entry.modelData.label
                                    color: bar.palette.mainInk
                                    font.pointSize: 13
                                    font.weight: Font.ExtraBold
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                        onObjectAdded: (index, object) => overflowMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => overflowMenu.removeItem(object)
                    }
                }
            }
        }
    }
}
