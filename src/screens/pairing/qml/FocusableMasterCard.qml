import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velta.Ui
import Velta.Pairing

// One master register found on the LAN. A tap, or Enter or Space while it has the keyboard focus, runs
// `activated`; it takes part in Tab traversal and lights up while focused or hovered. While disabled it
// ignores taps and keys.
Item {
    id: card

    required property string masterKey
    required property string storeName
    required property string addressText
    required property bool pairingCodeRequired
    property real screenWidth: width
    property bool disabled: false
    property int transitionMs: 120
    property string connectText: ""

    readonly property bool compact: VeltaPairingMetrics.isCompactCard(screenWidth, width)
    readonly property bool hovered: hover.hovered
    readonly property bool focused: activeFocus
    readonly property bool highlighted: focused || hovered
    readonly property real borderWidth: surface.border.width

    signal activated()

    function activate() {
        if (enabled) {
            activated()
        }
    }

    objectName: "velta_master_card_" + masterKey
    enabled: !disabled
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.55
    implicitHeight: Math.max(VeltaPairingMetrics.cardMinHeight, row.implicitHeight + 24)

    Accessible.role: Accessible.Button
    Accessible.name: storeName + " " + addressText
    Accessible.onPressAction: activate()

    Keys.onReturnPressed: (event) => { card.activate(); event.accepted = true }
    Keys.onEnterPressed: (event) => { card.activate(); event.accepted = true }
    Keys.onSpacePressed: (event) => { card.activate(); event.accepted = true }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: card.activate()
    }

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: VeltaPairingMetrics.cardRadius
        color: card.highlighted ? VeltaPairingPalette.highlightedCardSurface : VeltaPairingPalette.cardSurface
        border.width: card.focused ? VeltaPairingMetrics.focusBorderWidth : 1
        border.color: card.focused ? VeltaPairingPalette.accent
                    : card.hovered ? VeltaPairingPalette.accentHoverEdge
                    : VeltaPairingPalette.hairline

        Behavior on border.width {
            NumberAnimation { duration: card.transitionMs; easing.type: Easing.Linear }
        }
        Behavior on border.color {
            ColorAnimation { duration: card.transitionMs; easing.type: Easing.Linear }
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        Rectangle {
            readonly property real side: card.compact ? 38 : 42
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            Layout.alignment: Qt.AlignVCenter
            radius: 10
            color: VeltaPairingPalette.accentTileFill

            PairingIcon {
                objectName: "velta_master_card_icon"
                anchors.centerIn: parent
                name: card.pairingCodeRequired ? "lock" : "point_of_sale"
                size: card.compact ? 20 : 22
                color: VeltaPairingPalette.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                textFormat: Text.PlainText
                objectName: "velta_master_card_name"
                Layout.fillWidth: true
                text: card.storeName
                color: VeltaPairingPalette.primaryText
                font.pointSize: 12
                font.weight: Font.Black
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }

            Text {
                textFormat: Text.PlainText
                objectName: "velta_master_card_address"
                Layout.fillWidth: true
                text: card.addressText
                color: VeltaPairingPalette.secondaryText
                font: VeltaTypography.tabularFont(10, Font.Medium)
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
        }

        Rectangle {
            id: action
            objectName: "velta_master_card_action"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: card.compact ? VeltaPairingMetrics.minTouchTarget
                                                : Math.min(VeltaPairingMetrics.cardActionMaxWidth,
                                                           actionRow.implicitWidth + 28)
            Layout.preferredHeight: VeltaPairingMetrics.minTouchTarget
            radius: 10
            color: card.highlighted ? VeltaPairingPalette.accent : VeltaPairingPalette.accentSoftFill

            readonly property color ink: card.highlighted ? VeltaPairingPalette.accentInk : VeltaPairingPalette.accent
            property bool pressHeldTip: false

            Accessible.role: Accessible.Button
            Accessible.name: card.connectText
            ToolTip.text: card.connectText
            ToolTip.visible: card.compact && (actionHover.hovered || pressHeldTip)
            ToolTip.delay: pressHeldTip ? 0 : 500

            Behavior on Layout.preferredWidth {
                NumberAnimation { duration: card.transitionMs; easing.type: Easing.Linear }
            }

            HoverHandler {
                id: actionHover
            }

            TapHandler {
                onLongPressed: {
                    if (card.compact) {
                        action.pressHeldTip = true
                        tipTimer.restart()
                    }
                }
            }

            Timer {
                id: tipTimer
                interval: 1500
                onTriggered: action.pressHeldTip = false
            }

            Row {
                id: actionRow
                anchors.centerIn: parent
                spacing: 6

                Text {
                    textFormat: Text.PlainText
                    visible: !card.compact
                    text: card.connectText
                    color: action.ink
                    font.pointSize: 10.5
                    font.weight: Font.Bold
                    anchors.verticalCenter: parent.verticalCenter
                }

                PairingIcon {
                    name: "arrow_forward"
                    mirrorInRightToLeft: true
                    size: 20
                    color: action.ink
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
