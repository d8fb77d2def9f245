/*
 * Simulates deuteranopia for one colour or a whole image. Both overloads run each pixel through
 * simulate(), which decodes to linear light, applies a matrix and encodes again.
 */
#include "ui/velta_color_vision.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velta {

namespace {

double toLinear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int toEncoded(double linear) {
    // The matrix can leave the 0 to 1 range: pure blue gives -0.227968 in the red row, which would
    // encode to a negative channel without the clamp.
    const double c = std::clamp(linear, 0.0, 1.0);
    const double encoded = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(encoded * 255.0));
}

// Rows are output channels, columns the red, green and blue inputs. Each row sums to about 1, so
// greys and white stay as they are.
constexpr std::array<std::array<double, 3>, 3> kDeuteranopia{{
    {0.367322, 0.860646, -0.227968},
    {0.280085, 0.672501, 0.047413},
    {-0.011820, 0.042940, 0.968881},
}};

QRgb simulate(QRgb pixel) {
    const std::array<double, 3> in{toLinear(qRed(pixel)), toLinear(qGreen(pixel)), toLinear(qBlue(pixel))};
    std::array<int, 3> out{};
    for (std::size_t row = 0; row < 3; ++row) {
        const auto& m = kDeuteranopia[row];
        out[row] = toEncoded(m[0] * in[0] + m[1] * in[1] + m[2] * in[2]);
    }
    return qRgba(out[0], out[1], out[2], qAlpha(pixel));
}

} // namespace

QColor VeltaColorVision::deuteranopia(const QColor& color) {
    QColor result = QColor::fromRgba(simulate(color.toRgb().rgba()));
    result.setAlpha(color.alpha());
    return result;
}

QImage VeltaColorVision::deuteranopia(const QImage& image) {
    // This format stores each pixel as a QRgb with colour not multiplied by alpha, which the cast
    // and simulate() rely on.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            line[x] = simulate(line[x]);
        }
    }
    return out;
}

} // namespace velta
