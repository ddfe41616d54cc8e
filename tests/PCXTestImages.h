// Builders of game PCX file images and a loader, shared by the image test suites.
#pragma once

#include "TestFiles.h"

#include "model/images/PCXImage.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <numeric>

namespace varnholt::test {

// 8-bit: header (W x H, W, H), the indices, the 768-byte palette.
inline TBytes PCX8(int32_t W, int32_t H, const TBytes& Indices, const TPCXPalette& Palette) {
    TBytes Bytes;
    PutInt32(Bytes, W * H);
    PutInt32(Bytes, W);
    PutInt32(Bytes, H);
    Bytes.insert(Bytes.end(), Indices.begin(), Indices.end());
    const auto* P = reinterpret_cast<const uint8_t*>(Palette.data());
    Bytes.insert(Bytes.end(), P, P + 768);
    return Bytes;
}

// 24-bit: header (3 x W x H, W, H), then red, green, blue per pixel.
inline TBytes PCX24(int32_t W, int32_t H, const TBytes& Rgb) {
    TBytes Bytes;
    PutInt32(Bytes, 3 * W * H);
    PutInt32(Bytes, W);
    PutInt32(Bytes, H);
    Bytes.insert(Bytes.end(), Rgb.begin(), Rgb.end());
    return Bytes;
}

inline TBytes PCX24(int32_t W, int32_t H, std::initializer_list<TPCXColor> Colors) {
    TBytes Rgb;
    for (const TPCXColor& C : Colors)
        Rgb.insert(Rgb.end(), {C.Red, C.Green, C.Blue});
    return PCX24(W, H, Rgb);
}

// A palette whose entry i is (i, 255 - i, i * 7 mod 256): every entry distinct and not black.
inline TPCXPalette RampPalette() {
    TPCXPalette Palette;
    for (int i = 0; i < 256; ++i)
        Palette[i] = TPCXColor{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                               static_cast<uint8_t>(i * 7)};
    return Palette;
}

inline void LoadImage(THMM3PCXImage& Image, const TBytes& Bytes) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Stream.SetPosition(0);
    Image.LoadFromStream(Stream);
}

inline TBytes SavedBytes(THMM3PCXImage& Image) {
    TMemoryStream Stream;
    Image.SaveToStream(Stream);
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

inline TBytes BitmapBytes(const THMM3PCXImage& Image) {
    TMemoryStream Stream;
    Image.WriteBitmap(Stream);
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

inline TBytes PixelBytes(const THMM3PCXImage& Image) {
    return TBytes(Image.Pixels, Image.Pixels + Image.PixelDataSize);
}

// A stream that takes at most Capacity bytes, as a full disk would.
class TShortStream : public TMemoryStream {
public:
    explicit TShortStream(int64_t Capacity) : FCapacity(Capacity) {}
    int64_t Write(const void* Buffer, int64_t Count) override {
        const int64_t Room = std::max<int64_t>(0, FCapacity - Position());
        return TMemoryStream::Write(Buffer, std::min(Count, Room));
    }

private:
    int64_t FCapacity;
};

} // namespace varnholt::test
