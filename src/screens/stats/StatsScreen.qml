import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velta.Ui
import Velta.Stats

// The speed-of-service screen, over the board: period and station choice, the four large figures, the
// chart of the service's rhythm, the slowest tickets of the day, and the CSV export.
Rectangle {
    id: screen
    objectName: "kds_stats_screen"

    required property KdsStatsScreen controller
    required property KdsLivePalette theme

    color: theme.background

    // The board below must not take the touches meant for this screen.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: screen.controller.title
                color: screen.theme.mainInk
                font.pointSize: 22
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            Repeater {
                model: screen.controller.periodTabs
                delegate: StatsTabButton {
                    required property var modelData
                    look: modelData
                    theme: screen.theme
                    onClicked: screen.controller.selectPeriod(modelData.index)
                }
            }
            Item { implicitWidth: 8 }
            StatsTabButton {
                look: ({ key: "kds_stats_export_btn", label: screen.controller.exportLabel, selected: false })
                theme: screen.theme
                onClicked: screen.controller.exportCsv()
            }
            StatsTabButton {
                look: ({ key: "kds_stats_close_btn", label: screen.controller.closeLabel, selected: true })
                theme: screen.theme
                onClicked: screen.controller.close()
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: screen.controller.stationTabs
                delegate: StatsTabButton {
                    required property var modelData
                    look: modelData
                    theme: screen.theme
                    onClicked: screen.controller.selectStation(modelData.code)
                }
            }
        }

        Text {
            objectName: "kds_stats_export_message"
            Layout.fillWidth: true
            visible: text.length > 0
            textFormat: Text.PlainText
            text: screen.controller.exportMessage
            color: screen.controller.exportFailed ? screen.theme.danger : screen.theme.ready
            font.pointSize: 13
            font.weight: Font.Bold
            wrapMode: Text.WrapAnywhere
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 14

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 14

                GridLayout {
                    Layout.fillWidth: true
                    // A layout fills by default: the chart below takes the spare height, not the cards.
                    Layout.fillHeight: false
                    columns: screen.width >= 1100 ? 4 : 2
                    rowSpacing: 12
                    columnSpacing: 12
                    Repeater {
                        model: screen.controller.figureCards
                        delegate: StatsFigureCard {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.preferredWidth: 1
                            look: modelData
                            theme: screen.theme
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 180
                    radius: 14
                    color: screen.theme.surface
                    border.color: screen.theme.line
                    border.width: 1

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 16
                            Text {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: screen.controller.chartTitle
                                color: screen.theme.mainInk
                                font.pointSize: 14
                                font.weight: Font.ExtraBold
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                implicitWidth: 16; implicitHeight: 12; radius: 2
                                color: screen.theme.neutralChip
                                border.color: screen.theme.strongLine
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: screen.controller.chartLegendBars
                                color: screen.theme.secondaryInk
                                font.pointSize: 12
                                font.weight: Font.Bold
                            }
                            Rectangle {
                                implicitWidth: 18; implicitHeight: 3; radius: 1.5
                                color: screen.theme.accent
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: screen.controller.chartLegendLine
                                color: screen.theme.secondaryInk
                                font.pointSize: 12
                                font.weight: Font.Bold
                            }
                        }

                        StatsChart {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            controller: screen.controller
                            theme: screen.theme
                        }

                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: screen.controller.chartScaleText
                            color: screen.theme.mutedInk
                            font.pointSize: 11
                            font.weight: Font.DemiBold
                            horizontalAlignment: Text.AlignRight
                        }
                    }
                }
            }

            Rectangle {
                Layout.preferredWidth: Math.max(300, screen.width * 0.26)
                Layout.fillHeight: true
                radius: 14
                color: screen.theme.surface
                border.color: screen.theme.line
                border.width: 1

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10

                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: screen.controller.slowestTitle
                        color: screen.theme.mainInk
                        font.pointSize: 14
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                    }
                    Repeater {
                        model: screen.controller.slowest
                        delegate: Rectangle {
                            required property var modelData
                            objectName: modelData.key
                            Layout.fillWidth: true
                            implicitHeight: 64
                            radius: 10
                            color: screen.theme.band

                            Column {
                                anchors.left: parent.left
                                anchors.right: slowTime.left
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.leftMargin: 12
                                anchors.rightMargin: 8
                                spacing: 2
                                Text {
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    text: modelData.title
                                    color: screen.theme.mainInk
                                    font.pointSize: 14
                                    font.weight: Font.ExtraBold
                                    elide: Text.ElideRight
                                }
                                Text {
                                    width: parent.width
                                    textFormat: Text.PlainText
                                    text: modelData.seen + " · " + modelData.station
                                    color: screen.theme.mutedInk
                                    font.pointSize: 12
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                            }
                            Text {
                                id: slowTime
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: modelData.time
                                color: screen.theme.danger
                                font: VeltaTypography.tabularFont(22, Font.Black)
                            }
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }

    Text {
        objectName: "kds_stats_status"
        anchors.centerIn: parent
        visible: text.length > 0
        textFormat: Text.PlainText
        text: screen.controller.statusText
        color: screen.theme.secondaryInk
        font.pointSize: 19
        font.weight: Font.ExtraBold
    }
}
