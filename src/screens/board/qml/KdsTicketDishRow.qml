import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// One line of a ticket: tick circle, quantity chip, dish name (struck through once ticked), station
// tag, modifier badges and note, and what changed on it since the cook first saw the ticket ("NOUVEAU",
// "MODIFIÉ", "SUPPRIMÉ"). The whole row is one tap target, except on cancellation notices and removed
// lines.
Item {
    id: row

    required property var line
    required property KdsLivePalette theme
    property bool tappable: true
    property string allergenCaption

    signal toggleRequested(string itemId)

    objectName: line.rowKey
    implicitHeight: Math.max(48, body.implicitHeight + 14)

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

    Rectangle {
        anchors.fill: parent
        visible: tapArea.pressed
        color: row.theme.band
    }

    // A removed line sits on a faint wash of the error colour.
    Rectangle {
        anchors.fill: parent
        visible: row.line.removed
        color: row.line.changeFill
        opacity: 0.12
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
            KdsIcon {
                anchors.centerIn: parent
                visible: row.line.ticked && !row.line.busy
                name: "check"
                size: 18
                color: row.theme.onPrimary
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: row.line.busy
                running: row.line.busy
                width: 22
                height: 22
                palette.dark: row.theme.accent
            }
        }

        // Quantity chip.
        Rectangle {
            id: quantityChip
            objectName: "kds_quantity_chip"
            y: 1
            width: Math.max(38, quantityText.implicitWidth + 12)
            height: 28
            radius: 6
            color: row.line.quantityFill
            Text {
                textFormat: Text.PlainText
                id: quantityText
                anchors.centerIn: parent
                text: row.line.quantityText
                color: row.line.quantityInk
                font: VeltaTypography.tabularFont(15, Font.Black)
            }
        }

        Column {
            id: details
            width: body.width - check.width - quantityChip.width - 2 * body.spacing
            spacing: 4

            Item {
                width: parent.width
                height: label.implicitHeight
                Text {
                    textFormat: Text.PlainText
                    id: label
                    objectName: "kds_dish_label"
                    width: parent.width
                    text: row.line.label
                    horizontalAlignment: Text.AlignLeft // mirrored right to left with the layout
                    color: row.line.labelColor
                    font.pointSize: 19
                    font.weight: Font.ExtraBold
                    wrapMode: Text.Wrap
                }
                // A thick stroke through the ticked or removed dish; the font's own strike-out is a
                // hairline.
                Rectangle {
                    visible: row.line.ticked || row.line.removed
                    x: label.effectiveHorizontalAlignment === Text.AlignRight ? label.width - width : 0
                    y: Math.round(label.height / 2)
                    width: Math.min(label.paintedWidth, label.width)
                    height: 2.5
                    color: row.line.labelColor
                }
            }

            Rectangle {
                id: changeBadge
                objectName: row.line.changeKey
                visible: row.line.changeText.length > 0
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

            Text {
                textFormat: Text.PlainText
                visible: row.line.stationTag.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: row.line.stationTag
                color: row.theme.mutedInk
                font.pointSize: 9.5
                font.weight: Font.Black
                font.letterSpacing: 1.2
            }

            Flow {
                visible: row.line.modifiers.length > 0
                width: parent.width
                spacing: 6
                Repeater {
                    model: row.line.modifiers
                    delegate: Rectangle {
                        id: badge
                        required property var modelData
                        objectName: modelData.key
                        width: Math.min(badgeRow.implicitWidth + 14, details.width)
                        height: badgeRow.implicitHeight + 6
                        radius: 6
                        color: modelData.fill
                        border.color: modelData.border
                        border.width: modelData.borderWidth
                        Row {
                            id: badgeRow
                            x: 7
                            y: 3
                            spacing: 4
                            KdsIcon {
                                visible: badge.modelData.allergen
                                name: "warning"
                                size: 16
                                color: badge.modelData.ink
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: badge.modelData.text
                                color: badge.modelData.ink
                                font.pointSize: 15
                                font.weight: badge.modelData.allergen || badge.modelData.changed ? Font.Black : Font.ExtraBold
                                font.strikeout: badge.modelData.struck
                                elide: Text.ElideRight
                                width: Math.min(implicitWidth, details.width - 34)
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }

            KdsAllergenBanner {
                objectName: row.line.noteAllergenKey
                visible: row.line.noteIsAllergen
                width: parent.width
                theme: row.theme
                caption: row.allergenCaption
                text: row.line.noteText
                fill: row.line.noteBannerFill
            }

            Row {
                visible: row.line.noteText.length > 0 && !row.line.noteIsAllergen
                width: parent.width
                spacing: 5
                KdsIcon {
                    name: "notes"
                    size: 15
                    color: row.line.noteColor
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "kds_dish_note"
                    width: parent.width - 20
                    text: row.line.noteText
                    horizontalAlignment: Text.AlignLeft
                    color: row.line.noteColor
                    font.pointSize: 14
                    font.italic: true
                    font.weight: row.line.noteChanged ? Font.Black : Font.Normal
                    font.strikeout: row.line.noteStruck
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
