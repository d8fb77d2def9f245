/*
 * Decides the window's opening rectangle and full-screen state from the command line, stored texts
 * and the list of screens. A stored geometry is parsed strictly and then fitted to a screen, while
 * a missing or malformed one gives way to the default rectangle as supplied. formatGeometry writes
 * the form that parseGeometry reads.
 */
#include "host/window_placement.h"

#include <QStringList>

#include <algorithm>

namespace velta::host {

namespace {

bool settingIsTrue(const QString& text) {
    const QString value = text.trimmed().toLower();
    return value == QLatin1String("true") || value == QLatin1String("1");
}

qint64 overlapArea(const QRect& a, const QRect& b) {
    const QRect overlap = a.intersected(b);
    // Rectangles that do not meet give 0. The cast comes before the multiplication, so the product
    // is computed in 64 bits.
    return overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
}

} // namespace

std::optional<QRect> parseGeometry(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    // Only the size must be positive: x and y may be negative, as on a screen to the left of the
    // primary. "-1280,0,800,600" is accepted, "0,0,0,600" is not.
    if (values[2] <= 0 || values[3] <= 0) {
        return std::nullopt;
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

QString formatGeometry(const QRect& geometry) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height());
}

QRect clampToScreens(const QRect& rect, const QList<QRect>& screens) {
    if (screens.isEmpty()) {
        return rect;
    }
    QRect screen = screens.first();
    qint64 best = 0;
    for (const QRect& candidate : screens) {
        const qint64 area = overlapArea(rect, candidate);
        // The strict comparison keeps the earlier screen on a tie, and the first one when nothing
        // overlaps.
        if (area > best) {
            best = area;
            screen = candidate;
        }
    }
    // std::clamp needs a low bound no greater than the high one, so the minimum gives way on a
    // small screen: at 600 wide, both bounds are 600.
    const int width = std::clamp(rect.width(), std::min(kMinimumWidth, screen.width()), screen.width());
    const int height = std::clamp(rect.height(), std::min(kMinimumHeight, screen.height()), screen.height());
    // QRect::right() is left + width - 1, hence the sum. On a screen from 0 with width 1920, a
    // window 1280 wide stored at x = 1000 moves to 640.
    const int x = std::clamp(rect.x(), screen.left(), screen.left() + screen.width() - width);
    const int y = std::clamp(rect.y(), screen.top(), screen.top() + screen.height() - height);
    return QRect(x, y, width, height);
}

WindowPlacement choosePlacement(const PlacementFacts& facts) {
    WindowPlacement placement;
    const bool flag = std::find(facts.arguments.begin(), facts.arguments.end(), kFullScreenArgument) !=
                      facts.arguments.end();
    placement.fullScreen = flag || settingIsTrue(facts.fullScreenSetting);
    const std::optional<QRect> stored = parseGeometry(facts.geometrySetting);
    placement.geometry = stored ? clampToScreens(*stored, facts.availableScreens) : facts.defaultGeometry;
    return placement;
}

} // namespace velta::host
