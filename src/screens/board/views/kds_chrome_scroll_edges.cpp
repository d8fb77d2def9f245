#include "screens/board/views/kds_chrome_scroll_edges.h"

#include <algorithm>
#include <optional>

namespace velta {

QVariantMap KdsScrollEdges::edges(qreal contentX, qreal viewWidth, qreal contentWidth) {
    // Half a pixel of slack: a strip flicked to its end can stop a fraction short.
    constexpr qreal slack = 0.5;
    const qreal maxX = std::max<qreal>(0, contentWidth - viewWidth);
    return QVariantMap{
        {QStringLiteral("left"), maxX > slack && contentX > slack},
        {QStringLiteral("right"), maxX > slack && contentX < maxX - slack},
    };
}

qreal KdsScrollEdges::pageTarget(qreal contentX, qreal viewWidth, qreal contentWidth, qreal edgeWidth,
                                 bool towardLeft, const QList<Span>& items) {
    constexpr qreal slack = 0.5;
    const qreal maxX = std::max<qreal>(0, contentWidth - viewWidth);
    // The part of the view that no edge covers once the strip has moved off its end.
    const qreal clearStart = contentX + edgeWidth;
    const qreal clearEnd = contentX + viewWidth - edgeWidth;
    std::optional<qreal> target;
    for (const Span& item : items) {
        if (towardLeft && item.first < clearStart - slack) {
            // The nearest item cut on the left ends beside the right edge.
            const qreal to = item.second + edgeWidth - viewWidth;
            target = target ? std::max(*target, to) : to;
        } else if (!towardLeft && item.second > clearEnd + slack) {
            // The nearest item cut on the right starts beside the left edge.
            const qreal to = item.first - edgeWidth;
            target = target ? std::min(*target, to) : to;
        }
    }
    // An item wider than the clear part would not move the strip: then a whole clear part's width.
    const qreal page = std::max<qreal>(1, viewWidth - 2 * edgeWidth);
    if (!target || (towardLeft ? *target >= contentX - slack : *target <= contentX + slack)) {
        target = towardLeft ? contentX - page : contentX + page;
    }
    return std::clamp<qreal>(*target, 0, maxX);
}

QList<KdsScrollEdges::Span> KdsScrollEdges::spansOf(const QVariantList& items) {
    QList<Span> spans;
    for (const QVariant& item : items) {
        const QVariantList ends = item.toList();
        if (ends.size() == 2) {
            spans.append({ends.at(0).toReal(), ends.at(1).toReal()});
        }
    }
    return spans;
}

} // namespace velta
