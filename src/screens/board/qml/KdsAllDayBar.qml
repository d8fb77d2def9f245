import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velta.Ui
import Velta.Board

// The band between the header and the tickets: what the station still has to cook, dish by dish over
// the whole service, or a line saying there is nothing left. Sizes follow the bar's width and the
// window's height (`layoutFor`).
Rectangle {
    id: bar

    required property KdsAllDayBarViewModel viewModel
    required property KdsLivePalette palette
    property real windowHeight: Window.height > 0 ? Window.height : 720

    readonly property var lay: viewModel.layoutFor(width, windowHeight)
    readonly property var goneChip: ({
            label: "",
            quantityText: "",
            border: "transparent",
            borderWidth: 0,
            quantityFill: "transparent",
            quantityInk: "transparent",
            accessibleName: ""
        })

    objectName: "kds_all_day_bar"
    Component.onCompleted: chipScroller.updateEdges()
    implicitHeight: lay.barHeight
    color: viewModel.bandColor

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.lay.sidePadding
        anchors.rightMargin: bar.lay.sidePadding
        anchors.bottomMargin: 1
        spacing: 0

        // Title badge: flame and "À PRODUIRE", or the flame alone on a narrow bar.
        Rectangle {
            id: titleBadge
            objectName: bar.lay.compact ? "kds_all_day_compact_badge" : "kds_all_day_title"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: bar.lay.compact ? bar.lay.compactBadgeWidth : titleRow.implicitWidth + 20
            Layout.preferredHeight: bar.lay.compact ? bar.lay.compactBadgeHeight : bar.lay.titleHeight
            radius: 8
            color: bar.viewModel.titleBadgeFill
            Accessible.role: Accessible.StaticText
            Accessible.name: bar.viewModel.compactTitle

            // The compact badge explains itself on hover and on press-and-hold.
            property bool tipHeld: false
            ToolTip.text: bar.viewModel.compactTitle
            ToolTip.visible: bar.lay.compact && (titleHover.hovered || tipHeld)
            ToolTip.delay: tipHeld ? 0 : 600
            HoverHandler {
                id: titleHover
            }
            TapHandler {
                onLongPressed: titleBadge.tipHeld = true
            }
            Timer {
                interval: 2500
                running: titleBadge.tipHeld
                onTriggered: titleBadge.tipHeld = false
            }

            Row {
                id: titleRow
                anchors.centerIn: parent
                spacing: 6
                KdsIcon {
                    name: "local_fire_department"
                    size: 20
                    color: bar.viewModel.flameColor
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    visible: !bar.lay.compact
                    text: bar.viewModel.titleText
                    color: bar.palette.onPrimary
                    font.pointSize: 11.5
                    font.weight: Font.Black
                    font.letterSpacing: 1.2
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        Item {
            Layout.preferredWidth: bar.lay.ruleGap
        }
        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 1
            Layout.preferredHeight: bar.lay.ruleHeight
            color: bar.palette.line
        }
        Item {
            Layout.preferredWidth: bar.lay.ruleGap
        }

        Text {
            textFormat: Text.PlainText
            objectName: "kds_all_day_empty"
            visible: !bar.viewModel.hasItems
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: bar.viewModel.emptyText
            color: bar.palette.mutedInk
            font.pointSize: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        KdsLeadingScroller {
            id: chipScroller
            objectName: "kds_all_day_scroller"
            visible: bar.viewModel.hasItems
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: Math.max(width, chipRow.implicitWidth)

            // Where chips lie beyond an end, a fading edge with a chevron says so; the cook flicks
            // the strip (the edges are signs, too low for a finger-sized button).
            // Set from the scroller's changes rather than bound, like the station row's.
            property var edges: ({ left: false, right: false })
            function updateEdges() {
                edges = bar.viewModel.scrollEdges(contentX, width, contentWidth)
            }
            Connections {
                target: chipScroller
                function onContentXChanged() { chipScroller.updateEdges() }
                function onContentWidthChanged() { chipScroller.updateEdges() }
                function onWidthChanged() { chipScroller.updateEdges() }
            }
            KdsChromeScrollEdge {
                objectName: "kds_all_day_edge_left"
                parent: chipScroller
                x: 0
                height: chipScroller.height
                implicitWidth: 48
                chipSize: 30
                visible: chipScroller.edges.left
                tappable: false
                onLeft: true
                theme: bar.palette
                bandColor: bar.viewModel.bandColor
            }
            KdsChromeScrollEdge {
                objectName: "kds_all_day_edge_right"
                parent: chipScroller
                x: chipScroller.width - width
                height: chipScroller.height
                implicitWidth: 48
                chipSize: 30
                visible: chipScroller.edges.right
                tappable: false
                theme: bar.palette
                bandColor: bar.viewModel.bandColor
            }

            Row {
                id: chipRow
                anchors.left: parent.left // mirrored with the layout
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                // A count, not the list: in a rush every new ticket changes a quantity, and a new
                // list would create every chip again; with the count the chips only rebind.
                Repeater {
                    model: bar.viewModel.chips.length
                    delegate: Rectangle {
                        id: chip
                        required property int index
                        // A chip about to go may rebind before the Repeater drops it.
                        readonly property var modelData: bar.viewModel.chips[index] ?? bar.goneChip
                        objectName: "kds_all_day_chip_" + index
                        width: chipContent.implicitWidth + 10 + 12
                        height: bar.lay.chipHeight
                        radius: 8
                        color: bar.palette.surface
                        border.color: chip.modelData.border
                        border.width: chip.modelData.borderWidth
                        Accessible.role: Accessible.StaticText
                        Accessible.name: chip.modelData.accessibleName

                        Row {
                            id: chipContent
                            x: 5
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 7
                            Rectangle {
                                objectName: "kds_all_day_quantity"
                                // Centred on its own: an Arabic label is taller than the box.
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(height, quantityText.implicitWidth + 10)
                                height: bar.lay.quantityBoxHeight
                                radius: 6
                                color: chip.modelData.quantityFill
                                Text {
                                    textFormat: Text.PlainText
                                    id: quantityText
                                    anchors.centerIn: parent
                                    text: chip.modelData.quantityText
                                    color: chip.modelData.quantityInk
                                    font: VeltaTypography.tabularFont(bar.lay.quantityFontSize, Font.Black)
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: chip.modelData.label
                                color: bar.palette.mainInk
                                font.pointSize: 13
                                font.weight: Font.ExtraBold
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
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
