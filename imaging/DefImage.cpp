#include "DefImage.h"

namespace varnholt {

namespace {

// Source over Backdrop, with Source's alpha.
QRgb Blend(QRgb Backdrop, const QColor& Source) {
    const int A = Source.alpha();
    const auto Mix = [A](int Over, int Under) { return (Over * A + Under * (255 - A)) / 255; };
    return qRgb(Mix(Source.red(), qRed(Backdrop)), Mix(Source.green(), qGreen(Backdrop)),
                Mix(Source.blue(), qBlue(Backdrop)));
}

} // namespace

std::optional<QColor> DefSpecialColor(uint8_t Index) {
    switch (Index) {
    case 0:
    case 5: // the selection outline shows only around a selected creature
        return QColor(0, 0, 0, 0);
    case 1:
    case 7:
        return QColor(0, 0, 0, kDefShadowBorderAlpha);
    case 4:
    case 6:
        return QColor(0, 0, 0, kDefShadowBodyAlpha);
    default:
        return std::nullopt;
    }
}

QRgb DefCheckerColor(int X, int Y) {
    return (X / kDefCheckerSize + Y / kDefCheckerSize) % 2 == 0 ? kDefCheckerLight
                                                                : kDefCheckerDark;
}

QImage DefIndicesImage(const std::vector<uint8_t>& Indices, int Width, int Height,
                       const TPCXPalette& Palette) {
    if (Width <= 0 || Height <= 0)
        return {};
    // A special index shows over the checkerboard, so each index has one colour over
    // the light squares and one over the dark ones, looked up once.
    QRgb OverLight[256];
    QRgb OverDark[256];
    for (int i = 0; i < 256; ++i) {
        const std::optional<QColor> Special = DefSpecialColor(static_cast<uint8_t>(i));
        const TPCXColor& C = Palette[static_cast<size_t>(i)];
        OverLight[i] = Special ? Blend(kDefCheckerLight, *Special) : qRgb(C.Red, C.Green, C.Blue);
        OverDark[i] = Special ? Blend(kDefCheckerDark, *Special) : OverLight[i];
    }
    QImage Image(Width, Height, QImage::Format_RGB32);
    for (int Y = 0; Y < Height; ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(Y));
        const uint8_t* Row = Indices.data() + static_cast<size_t>(Y) * static_cast<size_t>(Width);
        for (int X = 0; X < Width; ++X)
            Line[X] = (DefCheckerColor(X, Y) == kDefCheckerLight ? OverLight : OverDark)[Row[X]];
    }
    return Image;
}

QImage DefFrameImage(const THMM3DefFile& Def, const TDefFrame& Frame) {
    return DefIndicesImage(Def.DrawFrame(Frame), static_cast<int>(Def.CanvasWidth),
                           static_cast<int>(Def.CanvasHeight), Def.Palette);
}

} // namespace varnholt
