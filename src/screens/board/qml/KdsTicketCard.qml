import QtQuick
import QtQuick.Controls.Basic
import Velta.Ui
import Velta.Board

// One kitchen ticket, styled like a thermal printout: the coloured header with title and waiting
// time (and the "MODIFIÉ" mark of a changed ticket), the facts strip, the callouts, the lines by
// course, and the reprint and bump buttons. Every text and colour comes from the view-model; the card
// only lays them out and reports the taps. A card taller than maximumHeight keeps its header and its
// bump bar in place and scrolls its lines between them.
Item {
    id: card

    required property KdsTicketCardViewModel viewModel
    required property KdsLivePalette palette

    signal bumpRequested()
    signal reprintRequested()
    signal itemToggleRequested(string itemId)
    signal changeAcknowledged()

    // The board's text scale; without one the card draws at the 720 px sizes.
    property VeltaTextScale textScale: null
    // The tallest the card may be: the board sets it to its viewport's height.
    property real maximumHeight: Number.POSITIVE_INFINITY
    // Room kept free at the end of the facts strip: the board draws the card's tile number there.
    property real factsEndInset: 0
    // Where the header ends, for what the board draws on its lower edge.
    readonly property real headerHeight: header.height

    readonly property KdsTicketCardViewModel vm: viewModel
    readonly property real cornerRadius: 12
    readonly property real dishSize: textScale ? textScale.dishNameSize : 19
    readonly property real quantitySize: textScale ? textScale.quantitySize : 19
    readonly property real modifierSize: textScale ? textScale.modifierSize : 17
    readonly property real captionSize: textScale ? textScale.allergenCaptionSize : 12
    readonly property real noteSize: textScale ? textScale.noteSize : 15
    readonly property real courseBandSize: textScale ? textScale.courseBandSize : 12
    readonly property real stationTagSize: textScale ? textScale.stationTagSize : 12
    readonly property real headerLabelSize: textScale ? textScale.headerLabelSize : 14
    readonly property real orderNumberSize: textScale ? textScale.orderNumberSize : 22
    readonly property real timerSize: textScale ? textScale.timerSize : 18
    // Read once for the card and handed to every line: a line binding to the view-model itself would be
    // evaluated again, line by line, each time anything of the card changes.
    readonly property font quantityFont: VeltaTypography.tabularFont(quantitySize, Font.Black)
    readonly property string allergenCaption: vm.allergenCaption
    readonly property bool rowsTappable: vm.rowsTappable
    // The courses and their lines, read once per change for every line to pick its own.
    readonly property var sections: vm.sections
    readonly property var noSection: ({ course: "", title: "", barColor: "transparent", lines: [] })
    readonly property var noLine: ({
        itemId: "", rowKey: "", checkKey: "", noteAllergenKey: "", label: "", labelColor: "transparent",
        ticked: false, busy: false, removed: false, tappable: false, quantityText: "",
        quantityFill: "transparent", quantityInk: "transparent", stationTag: "", modifiers: [],
        noteText: "", noteIsAllergen: false, noteAsBanner: false, noteRuns: [], noteColor: "transparent",
        noteBannerFill: "transparent", noteChanged: false, noteStruck: false, ruleAbove: false,
        changeText: "", changeFill: "transparent", changeInk: "transparent", changeKey: ""
    })
    // The lines scroll once header, lines and bump bar together pass the maximum height; a sliver of
    // lines always shows.
    readonly property real bodyHeight: Math.min(bodyContent.implicitHeight,
                                                Math.max(120, maximumHeight - top.height - bottomBar.height))
    readonly property bool bodyScrolls: bodyContent.implicitHeight > bodyHeight + 0.5

    objectName: vm.cardKey
    implicitWidth: 360
    // 0 until the columns have laid themselves out, as the board expects of a card being created: a
    // half-built height would move the cards around it for nothing.
    implicitHeight: top.height > 0 && bodyContent.implicitHeight > 0 ? top.height + bodyHeight + bottomBar.height : 0

    // Soft shadow, light palette only.
    Loader {
        y: 3
        active: card.vm.hasShadow
        sourceComponent: Rectangle {
            width: card.width
            height: card.height
            radius: card.cornerRadius
            color: card.vm.shadowColor
            Rectangle {
                x: -1
                y: -2
                width: card.width + 2
                height: card.height + 2
                radius: card.cornerRadius + 1
                color: card.vm.shadowColor
                opacity: 0.6
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: card.cornerRadius
        color: card.palette.surface
    }

    Column {
        id: top
        width: card.width

        // ---- header ----
        Item {
            id: header
            objectName: card.vm.headerKey
            width: parent.width
            height: headerContent.implicitHeight + 20

            // Rounded at the top; its rounded bottom reaches under the facts strip, which is drawn over
            // it, so the header's lower corners look square.
            Rectangle {
                visible: !card.vm.hasStripes
                width: parent.width
                height: parent.height + card.cornerRadius
                radius: card.cornerRadius
                color: card.vm.headerColor
            }

            Loader {
                anchors.fill: parent
                active: card.vm.hasStripes
                sourceComponent: KdsHazardStripes {
                    id: stripes
                    objectName: "kds_hazard_stripes"
                    baseColor: card.vm.stripeBaseColor
                    pulseColor: card.vm.stripePulseColor
                    stripeColor: card.vm.stripeColor
                    topRadius: card.cornerRadius

                    SequentialAnimation {
                        id: voidPulse
                        objectName: "kds_void_pulse"
                        running: card.vm.voidPulseRunning
                        loops: Animation.Infinite
                        NumberAnimation { target: stripes; property: "pulse"; from: 0; to: 1; duration: 950 }
                        NumberAnimation { target: stripes; property: "pulse"; from: 1; to: 0; duration: 950 }
                        // Stopped (reduced motion): the plain red base.
                        onRunningChanged: if (!running) stripes.pulse = 0
                    }
                }
            }

            Column {
                id: headerContent
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 4

                Loader {
                    active: card.vm.hasHeaderCallout
                    visible: active
                    width: parent.width
                    sourceComponent: Row {
                        id: calloutRow
                        spacing: 6
                        KdsIcon {
                            id: calloutIcon
                            objectName: "kds_ticket_callout_icon"
                            name: card.vm.headerCalloutIcon
                            size: Math.round(card.headerLabelSize * 1.5)
                            color: card.vm.headerInk
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "kds_ticket_callout"
                            width: calloutRow.width - calloutIcon.width - calloutRow.spacing
                            text: card.vm.headerCalloutText
                            horizontalAlignment: Text.AlignLeft
                            wrapMode: Text.Wrap
                            color: card.vm.headerInk
                            font.pointSize: card.headerLabelSize
                            font.weight: Font.Black
                            font.letterSpacing: 1.4
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }

                // A changed ticket: one tap acknowledges it. The mark pulses a few beats on each new
                // change unless reduced motion is asked.
                Loader {
                    active: card.vm.hasChangeMark
                    visible: active
                    anchors.left: parent.left // mirrored with the layout
                    sourceComponent: AbstractButton {
                        id: changeMark
                        objectName: card.vm.changeMarkKey
                        width: changeMarkRow.implicitWidth + 18
                        // Tall enough to hit with a wet thumb; the chip itself stays compact inside.
                        height: Math.max(56, changeMarkRow.implicitHeight + 10)
                        focusPolicy: Qt.NoFocus
                        Accessible.name: card.vm.changeMarkText
                        onClicked: card.changeAcknowledged()
                        property real pulse: 0
                        background: Rectangle {
                            y: 6
                            height: changeMark.height - 12
                            width: changeMark.width
                            radius: 8
                            color: card.vm.changeMarkFill
                            border.color: card.palette.onPrimary
                            border.width: 1 + 2 * changeMark.pulse
                            opacity: changeMark.pressed ? 0.7 : 1
                        }
                        contentItem: Item {
                            Row {
                                id: changeMarkRow
                                anchors.centerIn: parent
                                spacing: 5
                                KdsIcon {
                                    name: "edit"
                                    size: 16
                                    color: card.vm.changeMarkInk
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "kds_ticket_change_text"
                                    text: card.vm.changeMarkText
                                    color: card.vm.changeMarkInk
                                    font: VeltaTypography.tabularFont(card.headerLabelSize, Font.Black)
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                        SequentialAnimation {
                            id: changePulse
                            objectName: "kds_change_pulse"
                            loops: 3
                            NumberAnimation { target: changeMark; property: "pulse"; from: 0; to: 1; duration: 260 }
                            NumberAnimation { target: changeMark; property: "pulse"; from: 1; to: 0; duration: 260 }
                            onStopped: changeMark.pulse = 0
                        }
                        function replay() {
                            changePulse.stop()
                            if (card.vm.changePulseAllowed)
                                changePulse.start()
                        }
                        readonly property string stamp: card.vm.changeStamp
                        onStampChanged: replay()
                        Component.onCompleted: replay()
                    }
                }

                Item {
                    width: parent.width
                    height: Math.max(titleText.implicitHeight, timerChip.height)

                    Text {
                        textFormat: Text.PlainText
                        id: titleText
                        objectName: "kds_ticket_title"
                        anchors.left: parent.left
                        anchors.right: pendingMark.visible ? pendingMark.left : timerChip.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.vm.title
                        horizontalAlignment: Text.AlignLeft
                        color: card.vm.titleColor
                        font: VeltaTypography.tabularFont(card.orderNumberSize, Font.Black)
                        // The order number comes first and is never cut: a long title wraps.
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                    // A write of this ticket waits in the outbox to be sent.
                    KdsIcon {
                        id: pendingMark
                        objectName: "kds_ticket_pending_write"
                        visible: card.vm.pendingWrite
                        anchors.right: timerChip.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        name: "schedule_send"
                        size: 24
                        color: card.vm.titleColor
                        Accessible.ignored: false
                        Accessible.name: card.vm.pendingWriteText
                    }
                    Rectangle {
                        id: timerChip
                        objectName: card.vm.timerKey
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: timerText.implicitWidth + 16
                        height: timerText.implicitHeight + 6
                        radius: 8
                        color: card.vm.timerChipColor
                        border.color: card.vm.timerInk
                        border.width: card.vm.timerInverted ? 2 : 0
                        Text {
                            textFormat: Text.PlainText
                            id: timerText
                            anchors.centerIn: parent
                            text: card.vm.timerText
                            color: card.vm.timerInk
                            font: VeltaTypography.tabularFont(card.timerSize, Font.Black)
                        }
                    }
                }
            }
        }

        // ---- metadata strip ----
        Rectangle {
            width: parent.width
            height: chips.implicitHeight + 14
            color: card.palette.band

            Flow {
                id: chips
                x: LayoutMirroring.enabled ? 2 + card.factsEndInset : 12
                y: 7
                width: parent.width - 14 - card.factsEndInset
                Repeater {
                    model: card.vm.metadataChips
                    delegate: Item {
                        id: chip
                        required property var modelData
                        readonly property bool plain: modelData.kind === "plain"
                        readonly property real padX: plain ? 0 : 7
                        readonly property real padY: plain ? 0 : 3
                        readonly property bool hasIcon: modelData.icon.length > 0
                        objectName: modelData.key
                        // 10 pixels between chips, 5 between rows.
                        width: Math.min(body.width, chips.width - 10) + 10
                        height: body.height + 5

                        // A plain fact is only its icon and text; a badge (paid) is a framed chip.
                        Rectangle {
                            id: body
                            width: (chip.hasIcon ? chipIcon.width + 4 : 0) + chipText.width + 2 * chip.padX
                            height: Math.max(chip.hasIcon ? chipIcon.height : 0, chipText.height) + 2 * chip.padY
                            radius: 6
                            color: chip.modelData.fill
                            border.color: chip.modelData.border
                            border.width: chip.plain ? 0 : 1

                            KdsIcon {
                                id: chipIcon
                                visible: chip.hasIcon
                                anchors.left: parent.left // mirrored with the layout
                                anchors.leftMargin: chip.padX
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.icon
                                size: 15
                                color: chip.modelData.color
                            }
                            // Never cut: a fact too long for the strip wraps inside its chip.
                            Text {
                                id: chipText
                                objectName: "kds_fact_text"
                                textFormat: Text.PlainText
                                anchors.left: chip.hasIcon ? chipIcon.right : parent.left
                                anchors.leftMargin: chip.hasIcon ? 4 : chip.padX
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, chips.width - 30)
                                text: chip.modelData.text
                                horizontalAlignment: Text.AlignLeft
                                color: chip.modelData.color
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                font: !chip.plain ? Qt.font({ pointSize: 12, weight: Font.Black, letterSpacing: 0.8 })
                                      : chip.modelData.tabular
                                        ? VeltaTypography.tabularFont(14, chip.modelData.emphasized ? Font.ExtraBold : Font.DemiBold)
                                        : Qt.font({ pointSize: 14, weight: chip.modelData.emphasized ? Font.ExtraBold : Font.DemiBold })
                            }
                        }
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: card.palette.line
            }
        }
    }

    // ---- callouts and lines, scrolling inside a card taller than its maximum ----
    Flickable {
        id: bodyView
        objectName: "kds_ticket_body_" + card.vm.orderId
        y: top.height
        width: card.width
        height: card.bodyHeight
        contentWidth: width
        contentHeight: bodyContent.implicitHeight
        interactive: card.bodyScrolls
        boundsBehavior: Flickable.StopAtBounds
        clip: card.bodyScrolls
        ScrollIndicator.vertical: ScrollIndicator {
            active: card.bodyScrolls
        }

      Column {
        id: bodyContent
        width: card.width

        // ---- callouts ----
        Loader {
            active: card.vm.hasVoidReason
            visible: active
            width: parent.width
            sourceComponent: Item {
                height: voidCallout.height + 10
                KdsCalloutBanner {
                    id: voidCallout
                    objectName: "kds_void_reason"
                    x: 10
                    y: 8
                    width: parent.width - 20
                    icon: "block"
                    text: card.vm.voidReasonText
                    ink: card.vm.voidCalloutInk
                    fill: card.vm.voidCalloutFill
                    borderColor: card.vm.voidCalloutBorder
                }
            }
        }

        // A short note naming an allergen is one red box; any other note a callout with its allergen
        // words marked.
        Loader {
            active: card.vm.hasNote
            visible: active
            width: parent.width
            sourceComponent: card.vm.noteAsBanner ? noteBanner : noteCallout
        }
        Component {
            id: noteCallout
            Item {
                height: note.height + 10
                KdsCalloutBanner {
                    id: note
                    objectName: "kds_ticket_note"
                    x: 10
                    y: 8
                    width: parent.width - 20
                    icon: "sticky_note_2"
                    text: card.vm.noteText
                    runs: card.vm.noteRuns
                    theme: card.palette
                    textSize: card.noteSize
                    ink: card.vm.noteInk
                    fill: card.vm.noteFill
                    borderColor: card.vm.noteBorder
                    // A long note naming an allergen: the red caption over the note, its words marked.
                    tagCaption: card.vm.noteIsAllergen ? card.vm.allergenCaption : ""
                    tagKey: card.vm.noteAllergenKey
                    tagSize: card.captionSize
                }
            }
        }
        Component {
            id: noteBanner
            Item {
                height: banner.height + 10
                KdsAllergenBanner {
                    id: banner
                    objectName: card.vm.noteAllergenKey
                    x: 10
                    y: 8
                    width: parent.width - 20
                    theme: card.palette
                    caption: card.vm.allergenCaption
                    captionSize: card.captionSize
                    textSize: card.noteSize
                    text: card.vm.noteText
                }
            }
        }

        // ---- body ----
        // The 6 pixels above the first course (here under the text of an empty ticket) open the lines.
        Loader {
            active: card.vm.bodyEmptyText.length > 0
            visible: active
            width: parent.width
            sourceComponent: Item {
                height: emptyBody.implicitHeight + 24 + 6
                Text {
                    textFormat: Text.PlainText
                    id: emptyBody
                    objectName: "kds_ticket_body_empty"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: card.vm.bodyEmptyText
                    horizontalAlignment: Text.AlignLeft
                    color: card.palette.mutedInk
                    font.pointSize: 14
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
            }
        }

        Repeater {
            // By count, not by list: the view-model hands over a new list on every change, and a list
            // as model would make every course and line again for one tick. By count they stay, and
            // only rebind to their new values.
            model: card.sections.length
            delegate: Column {
                id: section
                required property int index
                // Past the end for the moment a course is going.
                readonly property var modelData: card.sections[index] ?? card.noSection
                width: bodyContent.width
                topPadding: index === 0 ? 6 : 0

                Rectangle {
                    width: parent.width
                    height: courseTitle.implicitHeight + 6
                    color: card.palette.band
                    Rectangle {
                        anchors.left: parent.left
                        width: 3.5
                        height: parent.height
                        color: section.modelData.barColor
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: courseTitle
                        objectName: "kds_course_" + section.modelData.course
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.modelData.title
                        color: card.palette.secondaryInk
                        font.pointSize: card.courseBandSize
                        font.weight: Font.Black
                        font.letterSpacing: 1.4
                    }
                }

                Repeater {
                    model: section.modelData.lines.length
                    delegate: KdsTicketDishRow {
                        required property int index
                        readonly property var modelData: section.modelData.lines[index] ?? card.noLine
                        width: section.width
                        line: modelData
                        theme: card.palette
                        tappable: card.rowsTappable && modelData.tappable
                        allergenCaption: card.allergenCaption
                        dishSize: card.dishSize
                        quantitySize: card.quantitySize
                        quantityFont: card.quantityFont
                        modifierSize: card.modifierSize
                        noteSize: card.noteSize
                        captionSize: card.captionSize
                        stationTagSize: card.stationTagSize
                        onToggleRequested: itemId => card.itemToggleRequested(itemId)
                    }
                }
            }
        }

        // The lines a huge ticket's card leaves out.
        Loader {
            active: card.vm.hiddenLinesText.length > 0
            visible: active
            width: parent.width
            sourceComponent: Item {
                height: hiddenLines.implicitHeight + 20
                Text {
                    id: hiddenLines
                    objectName: "kds_hidden_lines_" + card.vm.orderId
                    textFormat: Text.PlainText
                    x: 12
                    y: 10
                    width: parent.width - 24
                    text: card.vm.hiddenLinesText
                    color: card.palette.secondaryInk
                    font.pointSize: 15
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
            }
        }

      }
    }

    // More lines below the fold of a scrolling card.
    Loader {
        active: card.bodyScrolls
        x: card.width / 2 - 28
        y: top.height + card.bodyHeight - 36
        sourceComponent: Rectangle {
            objectName: "kds_ticket_more_below"
            visible: bodyView.contentY + bodyView.height < bodyView.contentHeight - 1
            width: 56
            height: 30
            radius: 15
            color: card.palette.mainInk
            opacity: 0.85
            KdsIcon {
                anchors.centerIn: parent
                name: "expand_more"
                size: 26
                color: card.palette.surface
            }
        }
    }

    // ---- bottom action bar ----
    Rectangle {
        id: bottomBar
        y: top.height + card.bodyHeight
        width: card.width
        height: 60 + 16
        color: card.palette.band
        radius: card.cornerRadius
        // Square top corners under the rule that opens the bar.
        Rectangle {
            width: parent.width
            height: card.cornerRadius
            color: parent.color
        }
        Rectangle {
            width: parent.width
            height: 1
            color: card.palette.line
        }

        KdsTipButton {
            id: reprintButton
            objectName: card.vm.reprintKey
            anchors.left: parent.left // mirrored with the layout, the bump button beside it
            anchors.leftMargin: 8
            y: 9
            width: 58
            height: 58
            enabled: !card.vm.busy
            opacity: enabled ? 1 : 0.5
            tooltip: card.vm.reprintTooltip
            Accessible.name: card.vm.reprintTooltip
            onClicked: card.reprintRequested()
            background: Rectangle {
                radius: 10
                color: card.palette.idleButtonFill
                border.color: card.palette.strongLine
                border.width: 1
            }
            contentItem: KdsIcon {
                name: "print"
                size: 24
                color: card.palette.mainInk
            }
        }

        AbstractButton {
            id: bumpButton
            objectName: card.vm.bumpKey
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: 8
            width: parent.width - 16 - 66
            height: 60
            enabled: !card.vm.busy
            focusPolicy: Qt.NoFocus
            Accessible.name: card.vm.bumpLabel
            onClicked: card.bumpRequested()
            background: Rectangle {
                radius: 10
                color: card.vm.bumpColor
            }
            contentItem: Item {
                Loader {
                    active: card.vm.busy
                    anchors.centerIn: parent
                    sourceComponent: BusyIndicator {
                        objectName: "kds_bump_spinner"
                        running: true
                        width: 36
                        height: 36
                        palette.dark: card.palette.onPrimary
                    }
                }
                Row {
                    visible: !card.vm.busy
                    anchors.centerIn: parent
                    spacing: 8
                    KdsIcon {
                        name: card.vm.bumpIcon
                        size: 22
                        color: card.palette.onPrimary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    // The action is never cut short: on a narrow card it takes a second line, and only
                    // when two lines do not fit either does it get smaller, down to the smallest text
                    // size of the card.
                    Text {
                        textFormat: Text.PlainText
                        objectName: "kds_bump_label"
                        text: card.vm.bumpLabel
                        color: card.palette.onPrimary
                        font.pointSize: 16.5
                        font.weight: Font.Black
                        font.letterSpacing: 0.6
                        wrapMode: Text.WordWrap
                        fontSizeMode: Text.Fit
                        minimumPointSize: card.captionSize
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        width: Math.min(implicitWidth, bumpButton.width - 46)
                        height: Math.min(implicitHeight, bumpButton.height - 8)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }

    // The border on top of everything, so the header's fill never covers it.
    Rectangle {
        objectName: "kds_ticket_border"
        anchors.fill: parent
        radius: card.cornerRadius
        color: "transparent"
        border.color: card.vm.borderColor
        border.width: card.vm.borderWidth
    }
}
