#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velta {

// A text style: what a view needs to draw one run of text.
struct VeltaTextStyle {
    QColor color;
    QFont font;
    std::optional<qreal> height; // line height as a multiple of the font size; none = the font's own
};

struct VeltaTextStyleOptions {
    std::optional<int> fontWeight; // 100..900, as QFont::Weight
    std::optional<qreal> height;
    std::optional<qreal> letterSpacing; // logical pixels
};

// The display's text styles. Also a QML singleton (`VeltaTypography`): QML takes the font from
// `tabularFont(size, weight, letterSpacing)` and sets colour and line height on the Text itself.
class VeltaTypography : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Families in order of preference: Latin, then Arabic, then the fallback whose digits are also
    // equal-width, so figures keep their width wherever the text falls back.
    static QStringList uiFontFamilies();
    // The application's default font (the first family available on this machine first).
    static QFont baseFont();

    // A style whose digits all have the same width, for clocks, timers, counts and quantities that change
    // in place. Qt 6.4 has no OpenType feature switch; the families chosen have tabular digits by default.
    static VeltaTextStyle tabularFigures(const QColor& color, qreal fontSize,
                                         VeltaTextStyleOptions options = {});

    // QML form; a weight of 0 or less and a zero letter spacing keep the style's defaults.
    Q_INVOKABLE QFont tabularFont(qreal fontSize, int fontWeight = 0, qreal letterSpacing = 0) const;
};

} // namespace velta
