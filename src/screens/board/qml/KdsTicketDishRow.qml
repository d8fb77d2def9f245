import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// One line of a ticket: tick circle, quantity chip, dish name (struck through once ticked), station
// tag, modifier badges and note, and what changed on it since the cook first saw the ticket ("NOUVEAU",
// "MODIFIÉ", "SUPPRIMÉ"). The whole row is one tap target, except on cancellation notices and removed
// lines.
//
// A card draws up to thirty of these and a busy board makes cards all service long, so what a line
// shows only now and then (the spinner, the change badge, the allergen box, the note) is made only
// when the line has it.
Item {
    id: row

    required property var line
    required property KdsLivePalette theme
    property bool tappable: true
    property string allergenCaption
    // Point sizes from the board's text scale (the 720 px sizes by default).
    property real dishSize: 19
    property real quantitySize: dishSize
    property font quantityFont: VeltaTypography.tabularFont(quantitySize, Font.Black)
    property real modifierSize: 17
    property real noteSize: 15
    property real captionSize: 12
    property real stationTagSize: 12

    signal toggleRequested(string itemId)

    objectName: line.rowKey
    // The whole row is the tick's tap target: at least a wet thumb high.
    implicitHeight: Math.max(56, body.implicitHeight + 14)

    Rectangle {
        visible: row.line.ruleAbove
        x: 12
        width: row.width - 24
        height: 1
        color: row.theme.line
    }

    MouseArea {
        id: tapArea
        anchors.fill: parent
        enabled: row.tappable && row.line.tappable
        onClicked: row.toggleRequested(row.line.itemId)
    }

    // Pressed, the row darkens; a removed line (never pressed: it takes no tap) sits on a faint wash of
    // the error colour.
    Rectangle {
        anchors.fill: parent
        visible: tapArea.pressed || row.line.removed
        color: tapArea.pressed ? row.theme.band : row.line.changeFill
        opacity: tapArea.pressed ? 1 : 0.12
    }

    Row {
        id: body
        x: 12
        y: 7
        width: row.width - 24
        spacing: 10

        // Tick circle.
        Rectangle {
            id: check
            objectName: row.line.checkKey
            // A removed line cannot be ticked: no circle, its place kept so the names stay aligned.
            opacity: row.line.removed ? 0 : 1
            width: 26
            height: 26
            radius: 13
            y: 2
            color: row.line.ticked ? row.theme.ready : row.theme.surface
            border.color: row.line.ticked ? row.theme.ready : row.theme.strongLine
            border.width: row.line.ticked ? 0 : 2
            // The tick, or the spinner while the tap is on its way.
            Loader {
                anchors.centerIn: parent
                active: row.line.busy || row.line.ticked
                sourceComponent: row.line.busy ? spinner : tick
            }
            Component {
                id: tick
                KdsIcon {
                    name: "check"
                    size: 18
                    color: row.theme.onPrimary
                }
            }
            Component {
                id: spinner
                BusyIndicator {
                    running: true
                    width: 22
                    height: 22
                    palette.dark: row.theme.accent
                }
            }
        }

        // Quantity chip.
        Rectangle {
            id: quantityChip
            objectName: "kds_quantity_chip"
            y: 1
            width: Math.max(38, quantityText.implicitWidth + 12)
            height: Math.max(28, quantityText.implicitHeight + 2)
            radius: 6
            color: row.line.quantityFill
            Text {
                textFormat: Text.PlainText
                id: quantityText
                anchors.centerIn: parent
                text: row.line.quantityText
                color: row.line.quantityInk
                font: row.quantityFont
            }
        }

        Column {
            id: details
            width: body.width - check.width - quantityChip.width - 2 * body.spacing
            spacing: 4

            Text {
                textFormat: Text.PlainText
                id: label
                objectName: "kds_dish_label"
                width: parent.width
                text: row.line.label
                horizontalAlignment: Text.AlignLeft // mirrored right to left with the layout
                color: row.line.labelColor
                font.pointSize: row.dishSize
                font.weight: Font.ExtraBold
                wrapMode: Text.Wrap

                readonly property bool struck: row.line.ticked || row.line.removed
                // Each laid-out line's place and inked width, gathered during the layout and
                // published once it ends, so that the stroke crosses every line of a wrapped name.
                property var laidOut: []
                property var lines: []
                onLineLaidOut: line => {
                    if (line.number === 0)
                        laidOut = []
                    laidOut.push({ y: line.y, height: line.height, width: Math.min(line.implicitWidth, width) })
                    if (line.isLast)
                        Qt.callLater(() => { label.lines = label.laidOut.slice() })
                }

                // A thick stroke through the ticked or removed dish, one per line; the font's own
                // strike-out is a hairline.
                Repeater {
                    model: label.struck ? label.lines : []
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "kds_dish_strike"
                        x: label.effectiveHorizontalAlignment === Text.AlignRight ? label.width - width : 0
                        y: Math.round(modelData.y + modelData.height / 2 - height / 2)
                        width: modelData.width
                        height: 2.5
                        color: row.line.labelColor
                    }
                }
            }

            Loader {
                visible: active
                active: row.line.changeText.length > 0
                anchors.left: parent.left // at the start of the line, mirrored with the layout
                sourceComponent: Rectangle {
                    id: changeBadge
                    objectName: row.line.changeKey
                    width: changeText.implicitWidth + 12
                    height: changeText.implicitHeight + 4
                    radius: 5
                    color: row.line.changeFill
                    Text {
                        id: changeText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: row.line.changeText
                        color: row.line.changeInk
                        font.pointSize: 10.5
                        font.weight: Font.Black
                        font.letterSpacing: 1.2
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                visible: row.line.stationTag.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: row.line.stationTag
                color: row.theme.mutedInk
                font.pointSize: row.stationTagSize
                font.weight: Font.Black
                font.letterSpacing: 1.2
            }

            Loader {
                visible: active
                active: row.line.modifiers.length > 0
                width: parent.width
                sourceComponent: Flow {
                    spacing: 6
                    Repeater {
                        model: row.line.modifiers
                        delegate: Rectangle {
                            id: badge
                            required property var modelData
                            objectName: modelData.key
                            // A long modifier wraps inside its chip rather than losing its end.
                            width: Math.min(badgeRow.implicitWidth + 14, details.width)
                            height: badgeRow.implicitHeight + 8
                            radius: 6
                            color: modelData.fill
                            border.color: modelData.border
                            border.width: modelData.borderWidth
                            Row {
                                id: badgeRow
                                x: 7
                                y: 4
                                spacing: 4
                                KdsIcon {
                                    id: badgeIcon
                                    visible: badge.modelData.icon.length > 0
                                    name: badge.modelData.icon
                                    size: Math.round(row.modifierSize * 1.1)
                                    color: badge.modelData.ink
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "kds_modifier_text"
                                    text: badge.modelData.text
                                    color: badge.modelData.ink
                                    font.pointSize: row.modifierSize
                                    font.weight: badge.modelData.allergen || badge.modelData.changed ? Font.Black : Font.ExtraBold
                                    font.strikeout: badge.modelData.struck
                                    wrapMode: Text.Wrap
                                    width: Math.min(implicitWidth, details.width - 14
                                                    - (badgeIcon.visible ? badgeIcon.width + badgeRow.spacing : 0))
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                }
            }

            // The line's note: a short one that names an allergen is one red box; any other is the
            // note with its allergen words marked, under the red caption when it names one.
            Loader {
                visible: active
                active: row.line.noteText.length > 0
                width: parent.width
                sourceComponent: row.line.noteAsBanner ? allergenNote : markedNote
            }
            Component {
                id: allergenNote
                KdsAllergenBanner {
                    objectName: row.line.noteAllergenKey
                    theme: row.theme
                    caption: row.allergenCaption
                    captionSize: row.captionSize
                    textSize: row.noteSize
                    text: row.line.noteText
                    fill: row.line.noteBannerFill
                }
            }
            Component {
                id: markedNote
                Column {
                    spacing: 4
                    // As wide as its caption, at the start of the line.
                    Loader {
                        visible: active
                        active: row.line.noteIsAllergen
                        anchors.left: parent.left // mirrored with the layout
                        sourceComponent: KdsAllergenTag {
                            objectName: row.line.noteAllergenKey
                            room: details.width
                            theme: row.theme
                            caption: row.allergenCaption
                            captionSize: row.captionSize
                        }
                    }
                    Row {
                        width: parent.width
                        spacing: 5
                        KdsIcon {
                            name: "notes"
                            size: 15
                            color: row.line.noteColor
                        }
                        KdsMarkedText {
                            objectName: "kds_dish_note"
                            width: parent.width - 20
                            theme: row.theme
                            runs: row.line.noteRuns
                            ink: row.line.noteColor
                            textSize: row.noteSize
                            italic: true
                            struck: row.line.noteStruck
                            weight: row.line.noteChanged ? Font.Black : Font.Normal
                        }
                    }
                }
            }
        }
    }
}
