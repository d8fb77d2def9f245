import QtQuick

// A horizontal scroller whose content starts at its leading edge: the left end, or the right end when
// the layout is mirrored (right to left). Content changes keep the distance the cook has scrolled from
// that edge, so a row that grows does not jump. Place the content with mirrored anchors
// (anchors.left) in a `contentWidth` no narrower than the scroller.
Flickable {
    id: scroller

    readonly property bool mirrored: LayoutMirroring.enabled
    // How far the content is scrolled away from its leading edge.
    property real scrolledFromLeading: 0

    function _maxX() {
        return Math.max(0, contentWidth - width)
    }

    function _keepLeadingEdge() {
        const offset = Math.min(_maxX(), Math.max(0, scrolledFromLeading))
        contentX = mirrored ? _maxX() - offset : offset
    }

    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    onContentXChanged: if (moving) scrolledFromLeading = mirrored ? _maxX() - contentX : contentX
    onContentWidthChanged: _keepLeadingEdge()
    onWidthChanged: _keepLeadingEdge()
    onMirroredChanged: _keepLeadingEdge()
    Component.onCompleted: _keepLeadingEdge()
}
