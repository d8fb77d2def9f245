import QtQuick
import QtQuick.Controls.Basic

// A vertically scrolling column. Dragging it hides the on-screen keyboard; a control that takes the
// keyboard focus (Tab) is scrolled into view.
Flickable {
    id: flick

    default property alias content: column.data
    property real sideMargin: 20
    property real topMargin: 18
    property real bottomMargin: 28
    readonly property alias column: column
    readonly property Item focusItem: Window.activeFocusItem

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + topMargin + bottomMargin
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    ScrollBar.vertical: ScrollBar {
        policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    onMovementStarted: Qt.inputMethod.hide()
    onFocusItemChanged: ensureVisible(focusItem)

    function ensureVisible(item) {
        if (item === null || item === undefined) {
            return
        }
        let at = item
        while (at !== null && at !== flick.contentItem) {
            at = at.parent
        }
        if (at === null) {
            return
        }
        const r = item.mapToItem(flick.contentItem, 0, 0, item.width, item.height)
        const maxY = Math.max(0, flick.contentHeight - flick.height)
        if (r.y < flick.contentY) {
            flick.contentY = Math.max(0, r.y - 12)
        } else if (r.y + r.height > flick.contentY + flick.height) {
            flick.contentY = Math.min(maxY, r.y + r.height - flick.height + 12)
        }
    }

    Column {
        id: column
        x: flick.sideMargin
        y: flick.topMargin
        width: flick.width - 2 * flick.sideMargin
    }
}
