// Reading what a widget drew, whatever the screen's scale: a grab holds device pixels,
// devicePixelRatio() of them for each of the widget's pixels.
#pragma once

#include <QImage>
#include <QPoint>

namespace varnholt::test {

// The colour drawn at the widget's pixel Logical of the grab Drawn (its centre).
inline QRgb DrawnPixel(const QImage& Drawn, const QPoint& Logical) {
    const double Ratio = Drawn.devicePixelRatio();
    return Drawn.pixel(static_cast<int>((Logical.x() + 0.5) * Ratio),
                       static_cast<int>((Logical.y() + 0.5) * Ratio));
}

} // namespace varnholt::test
