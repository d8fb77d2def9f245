import QtQuick
import QtQuick.Shapes
import Velta.Ui
import Velta.Stats

// Tickets per quarter hour as bars, the median time to ready as a line over them. Positions come from
// the controller as fractions (bars) or item coordinates (the line).
Item {
    id: chart

    required property KdsStatsScreen controller
    required property KdsLivePalette theme

    Item {
        id: plot
        objectName: "kds_stats_chart_plot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: axis.top
        anchors.bottomMargin: 6

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: chart.theme.strongLine
        }

        Repeater {
            model: chart.controller.chartBars
            delegate: Rectangle {
                required property var modelData
                x: modelData.left * plot.width + 1.5
                width: Math.max(1, modelData.width * plot.width - 3)
                height: modelData.height * (plot.height - 18)
                anchors.bottom: parent.bottom
                radius: 3
                color: chart.theme.neutralChip
                border.color: chart.theme.strongLine
                border.width: 1

                Text {
                    anchors.bottom: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottomMargin: 2
                    visible: parent.width >= 16
                    textFormat: Text.PlainText
                    text: parent.modelData.count
                    color: chart.theme.mutedInk
                    font: VeltaTypography.tabularFont(10, Font.Bold)
                }
            }
        }

        Repeater {
            objectName: "kds_stats_median_line"
            model: chart.controller.medianLine(plot.width, plot.height - 18)
            delegate: Shape {
                required property var modelData
                anchors.fill: parent
                antialiasing: true
                ShapePath {
                    strokeColor: chart.theme.accent
                    strokeWidth: 3
                    fillColor: "transparent"
                    joinStyle: ShapePath.RoundJoin
                    capStyle: ShapePath.RoundCap
                    PathPolyline {
                        path: modelData
                    }
                }
            }
        }
    }

    Item {
        id: axis
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 20

        Repeater {
            model: chart.controller.chartAxis
            delegate: Text {
                required property var modelData
                x: modelData.left * axis.width
                textFormat: Text.PlainText
                text: modelData.text
                color: chart.theme.mutedInk
                font: VeltaTypography.tabularFont(11, Font.Bold)
            }
        }
    }
}
