#pragma once

#include <QColor>
#include <QImage>

namespace velta {

// How a colour looks to a reader without green-sensitive cones (deuteranopia, the most common colour
// blindness: about one man in twenty in some form). Used to check that the board's states stay apart
// without hue, on palette colours and on whole screenshots.
class VeltaColorVision {
public:
    // Machado, Oliveira and Fernandes (2009) at full severity, applied in linear RGB.
    static QColor deuteranopia(const QColor& color);
    // Every pixel of `image` through deuteranopia(); alpha kept.
    static QImage deuteranopia(const QImage& image);
};

} // namespace velta
