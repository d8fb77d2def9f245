#pragma once

// A strip that scrolls sideways (the station pills, the all-day chips) shows at each end whether
// more lies beyond it, and a tap on a station edge turns the row. Sides are physical: a mirrored
// strip starts scrolled to the right and hides items on its left.

#include <QList>
#include <QPair>
#include <QVariantMap>

namespace velta {

class KdsScrollEdges {
public:
    using Span = QPair<qreal, qreal>; // an item's [start, end] along the strip's content

    // Which side still hides items ({left, right}) for a strip scrolled to `contentX`.
    static QVariantMap edges(qreal contentX, qreal viewWidth, qreal contentWidth);

    // Where one tap on that side's edge scrolls to: the first item cut or hidden on that side comes
    // to the far end of the clear part (beside the opposite edge), so every item comes fully into
    // view in turn and none is skipped; `items` in any order. An item wider than the clear part
    // turns the strip by the clear part's width instead. Clamped to the strip.
    static qreal pageTarget(qreal contentX, qreal viewWidth, qreal contentWidth, qreal edgeWidth,
                            bool towardLeft, const QList<Span>& items);

    // `items` as QML hands them: a list of [start, end] arrays.
    static QList<Span> spansOf(const QVariantList& items);
};

} // namespace velta
