/*
 * Builds the display's fonts from one ordered family list. baseFont() narrows the list to what is
 * installed, tabularFigures() passes it whole and leaves the fallback to Qt, and tabularFont()
 * wraps the latter for QML.
 */
#include "ui/velta_typography.h"

#include <QFontDatabase>

namespace velta {

QStringList VeltaTypography::uiFontFamilies() {
    return {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans")};
}

QFont VeltaTypography::baseFont() {
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString& family : uiFontFamilies()) {
        if (installed.contains(family)) {
            families.append(family);
        }
    }
    QFont font;
    // With none of the families installed the font keeps Qt's own default family.
    if (!families.isEmpty()) {
        font.setFamilies(families);
    }
    return font;
}

VeltaTextStyle VeltaTypography::tabularFigures(const QColor& color, qreal fontSize,
                                               VeltaTextStyleOptions options) {
    QFont font;
    font.setFamilies(uiFontFamilies());
    font.setPointSizeF(fontSize);
    if (options.fontWeight.has_value()) {
        font.setWeight(static_cast<QFont::Weight>(*options.fontWeight));
    }
    if (options.letterSpacing.has_value()) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, *options.letterSpacing);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // "tnum" is the OpenType feature for tabular figures; QFont::Tag exists only from Qt 6.7 on.
    font.setFeature(QFont::Tag("tnum"), 1);
#endif
    return VeltaTextStyle{color, font, options.height};
}

QFont VeltaTypography::tabularFont(qreal fontSize, int fontWeight, qreal letterSpacing) const {
    VeltaTextStyleOptions options;
    if (fontWeight > 0) {
        options.fontWeight = fontWeight;
    }
    // Only exactly 0 means unset, so a negative value such as -0.5 still tightens the text.
    if (letterSpacing != 0) {
        options.letterSpacing = letterSpacing;
    }
    return tabularFigures(QColor(), fontSize, options).font;
}

} // namespace velta
