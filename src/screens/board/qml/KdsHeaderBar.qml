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

    // Which labelled buttons stay in the row: as many as fit, in the view-model's order, the others in
    // the overflow menu. Their widths are measured here on copies that are never shown.
    readonly property real overflowSize: 56
    readonly property var buttonWidths: {
        const widths = []
        for (let i = 0; i < measureButtons.count; ++i) {
            const item = measureButtons.itemAt(i)
            widths.push(item ? item.implicitWidth : 0)
        }
        return widths
    }
    readonly property real clusterRoom: width - 2 * lay.sidePadding - lay.brandGap
                                        - (lay.brandMaxWidth > 0 ? lay.brandMaxWidth : 220)
                                        - measureClock.implicitWidth - 14
                                        - (viewModel.dataAgeText.length > 0 ? 122 : 0)
    readonly property int inlineCount: lay.widthClass === "phone"
                                       ? 0 : viewModel.fittingButtons(clusterRoom, buttonWidths, 6, overflowSize)
    function lookFor(action) {
        return action === "stock86" ? viewModel.stockButton
             : action === "sound" ? viewModel.soundButton
             : action === "theme" ? viewModel.themeButton
             : action === "recall" ? viewModel.recallButton
             : action === "undoLast" ? viewModel.undoButton
             : action === "stats" ? viewModel.statsButton : viewModel.networkButton
    }
    function shows(action) { return viewModel.inlineButton(action, inlineCount) }

    Row {
        visible: false
        Repeater {
            id: measureButtons
            model: bar.viewModel.buttonOrder()
            delegate: KdsHeaderButton {
                required property string modelData
                objectName: "kds_measure_" + modelData
                look: bar.lookFor(modelData)
                theme: bar.palette
                fontSize: bar.lay.buttonFontSize
                inset: bar.lay.buttonInset
                buttonHeight: bar.lay.controlHeight
            }
        }
        KdsLiveClock {
            id: measureClock
            objectName: "kds_measure_clock"
            viewModel: bar.viewModel
            theme: bar.palette
            fontSize: bar.lay.clockFontSize
            clockHeight: bar.lay.controlHeight
        }
    }

    function runOverflowAction(action) {
        if (action === "stock86")
            bar.stock86Requested()
        else if (action === "recall")
            bar.recallRequested()
        else if (action === "sound")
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
                        id: pillRepeater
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

            // Where pills lie beyond the row's ends, a fading edge with a chevron says so; a tap on
            // it turns one page. Physical sides: mirrored, the row starts at its right end and the
            // left edge shows first.
            // Set from the scroller's changes rather than bound: the scroller moves its content
            // while its width settles, which a binding would take for a loop.
            property var edges: ({ left: false, right: false })
            function updateEdges() {
                edges = bar.viewModel.scrollEdges(pillScroller.contentX, pillScroller.width,
                                                  pillScroller.contentWidth)
            }
            Connections {
                target: pillScroller
                function onContentXChanged() { stationRow.updateEdges() }
                function onContentWidthChanged() { stationRow.updateEdges() }
                function onWidthChanged() { stationRow.updateEdges() }
            }
            Component.onCompleted: updateEdges()
            function pageTo(towardLeft) {
                const pills = []
                for (let i = 0; i < pillRepeater.count; ++i) {
                    const pill = pillRepeater.itemAt(i)
                    if (pill)
                        pills.push([pillRow.x + pill.x, pillRow.x + pill.x + pill.width])
                }
                const x = bar.viewModel.pageTarget(pillScroller.contentX, pillScroller.width,
                                                   pillScroller.contentWidth, leftEdge.width, towardLeft, pills)
                const maxX = Math.max(0, pillScroller.contentWidth - pillScroller.width)
                // The scroller keeps this distance from its leading edge when its content changes.
                pillScroller.scrolledFromLeading = pillScroller.mirrored ? maxX - x : x
                pillScroller.contentX = x
            }
            KdsChromeScrollEdge {
                id: leftEdge
                objectName: "kds_station_edge_left"
                x: 0
                y: pillScroller.y
                height: pillScroller.height
                visible: stationRow.edges.left
                onLeft: true
                label: qsTr("Autres postes")
                theme: bar.palette
                bandColor: stationRow.color
                onClicked: stationRow.pageTo(true)
            }
            KdsChromeScrollEdge {
                objectName: "kds_station_edge_right"
                x: stationRow.width - width
                y: pillScroller.y
                height: pillScroller.height
                visible: stationRow.edges.right
                onLeft: false
                label: qsTr("Autres postes")
                theme: bar.palette
                bandColor: stationRow.color
                onClicked: stationRow.pageTo(false)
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
                Layout.fillWidth: true
                viewModel: bar.viewModel
                theme: bar.palette
            }
            Item {
                Layout.fillWidth: true
            }
            Loader {
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: fullCluster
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
                    visible: look.visible && bar.shows("stock86")
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.stock86Requested()
                }
                KdsHeaderButton {
                    look: bar.viewModel.soundButton
                    visible: look.visible && bar.shows("sound")
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.soundToggled()
                }
                KdsHeaderButton {
                    look: bar.viewModel.themeButton
                    visible: look.visible && bar.shows("theme")
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.themeToggled()
                }
                KdsHeaderButton {
                    look: bar.viewModel.recallButton
                    visible: look.visible && bar.shows("recall")
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.recallRequested()
                }
                KdsHeaderButton {
                    look: bar.viewModel.undoButton
                    visible: look.visible && bar.shows("undoLast")
                    theme: bar.palette
                    fontSize: bar.lay.buttonFontSize
                    inset: bar.lay.buttonInset
                    buttonHeight: bar.lay.controlHeight
                    onClicked: bar.undoRequested()
                }
                KdsHeaderButton {
                    look: bar.viewModel.statsButton
                    visible: look.visible && bar.shows("stats")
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
                visible: look.visible && bar.shows("network")
                theme: bar.palette
                fontSize: bar.lay.buttonFontSize
                inset: bar.lay.buttonInset
                buttonHeight: bar.lay.controlHeight
                onClicked: bar.networkRequested()
            }
            Item {
                visible: fullOverflow.visible
                width: 6
                height: 1
            }
            KdsHeaderOverflowButton {
                id: fullOverflow
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.inlineCount < bar.viewModel.buttonOrder().length
                size: bar.overflowSize
                entries: bar.viewModel.overflowEntriesFor(bar.inlineCount)
                theme: bar.palette
                tooltip: bar.viewModel.overflowTooltip
                onActionChosen: (action) => bar.runOverflowAction(action)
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
                clockHeight: 56
            }
            KdsHeaderOverflowButton {
                entries: bar.viewModel.overflowEntries
                theme: bar.palette
                tooltip: bar.viewModel.overflowTooltip
                onActionChosen: (action) => bar.runOverflowAction(action)
            }
        }
    }
}
