#include "PngFile.h"

#include "imaging/QtImageRead.h"
#include "platform/Streams.h"

#include <cstring>

namespace varnholt {

namespace {

constexpr size_t kChunkFrame = 12; // length, type and CRC around a chunk's data

bool IsType(const uint8_t* Type, const char* Name) {
    return std::memcmp(Type, Name, 4) == 0;
}

// The bit depths PNG allows for each colour type.
bool IsAllowedDepth(int ColourType, int BitDepth) {
    switch (ColourType) {
    case kPngGrey:
        return BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8 || BitDepth == 16;
    case kPngIndexed:
        return BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8;
    case kPngRgb:
    case kPngGreyAlpha:
    case kPngRgba:
        return BitDepth == 8 || BitDepth == 16;
    default:
        return false;
    }
}

// Deflate gives at most 258 bytes for a code of 2 bits, about 1032 for each byte it reads.
constexpr int64_t kLargestDeflateRatio = 1040;

int ChannelsOf(int ColourType) {
    switch (ColourType) {
    case kPngRgb:
        return 3;
    case kPngGreyAlpha:
        return 2;
    case kPngRgba:
        return 4;
    default:
        return 1;
    }
}

// True when the IDAT chunks, IdatBytes in all, cannot inflate to the pixels the header
// declares: a hostile header of a few bytes would otherwise make the decoder allocate the
// whole picture before it finds the data missing.
bool DeclaresMoreThanItHolds(const TPngHeader& Header, int64_t IdatBytes) {
    const int64_t Bits = int64_t{Header.Width} * ChannelsOf(Header.ColourType) * Header.BitDepth;
    // No overflow: the picture is known to be within the allocation limit by now.
    const int64_t Needed = Bits / 8 * Header.Height; // at least, filter bytes aside
    return Needed / kLargestDeflateRatio > IdatBytes + 1024;
}

// Walks every chunk up to IEND: each must lie whole in the file with a matching CRC, so
// that a file cut short or damaged is told as such instead of whatever the decoder makes
// of it.
void CheckChunks(const TPngHeader& Header, const uint8_t* Data, size_t Size) {
    size_t Pos = sizeof kPngSignature;
    bool SawData = false;
    int64_t IdatBytes = 0;
    for (;;) {
        if (Size - Pos < kChunkFrame)
            throw EInvalidGraphic(kPngCutShortText);
        const uint32_t Length = ReadUInt32BE(Data + Pos);
        if (Length > kPngLargestChunk)
            throw EInvalidGraphic(kInvalidPngText);
        if (Size - Pos - kChunkFrame < Length)
            throw EInvalidGraphic(kPngCutShortText);
        const uint8_t* Type = Data + Pos + 4;
        if (PngChunkCrc(Type, Type + 4, Length) != ReadUInt32BE(Type + 4 + Length))
            throw EInvalidGraphic(kPngDamagedText);
        if (IsType(Type, "IDAT")) {
            SawData = true;
            IdatBytes += Length;
        }
        if (IsType(Type, "IEND")) {
            if (!SawData)
                throw EInvalidGraphic(kInvalidPngText);
            if (DeclaresMoreThanItHolds(Header, IdatBytes))
                throw EInvalidGraphic(kPngCutShortText);
            return;
        }
        Pos += kChunkFrame + Length;
    }
}

// Bytes a pixel takes in the picture Qt decodes and in ours, at most.
int64_t BytesPerPixel(const TPngHeader& Header) {
    const int64_t Decoded = Header.BitDepth == 16 ? 8 : Header.ColourType == kPngIndexed ? 1 : 4;
    return Decoded + 4; // + red, green, blue (or the index) and alpha of our own
}

void RefuseHugePicture(const TPngHeader& Header) {
    constexpr int64_t kLargestPicture = int64_t{kBitmapAllocationLimitMB} << 20; // bytes
    const int64_t Pixels = int64_t{Header.Width} * Header.Height;
    if (Pixels > kLargestPicture / BytesPerPixel(Header))
        throw EInvalidGraphic("PNG image is too large: " + std::to_string(Header.Width) + "x" +
                              std::to_string(Header.Height) + " pixels would take more than " +
                              std::to_string(kBitmapAllocationLimitMB) + " MB.");
}

QImage Converted(const QImage& Source, QImage::Format Format) {
    QImage Result = Source.format() == Format ? Source : Source.convertToFormat(Format);
    if (Result.isNull())
        throw EOutOfMemory(kOutOfMemoryText);
    return Result;
}

// Indices as the file stores them: Qt gives 1-bit pictures as Mono, the others as
// Indexed8, both with the file's palette as colour table (tRNS as its alpha).
void TakeIndices(const QImage& Loaded, TPngPicture& Picture) {
    if (Loaded.format() != QImage::Format_Indexed8 && Loaded.format() != QImage::Format_Mono &&
        Loaded.format() != QImage::Format_MonoLSB)
        throw EInvalidGraphic(kInvalidPngText); // never colours in place of the indices
    const QImage Indexed = Converted(Loaded, QImage::Format_Indexed8);
    const QList<QRgb> Table = Indexed.colorTable();
    Picture.Indexed = true;
    Picture.PaletteCount = static_cast<int>(std::min<qsizetype>(Table.size(), 256));
    bool Transparent = false;
    for (int i = 0; i < Picture.PaletteCount; ++i) {
        Picture.Palette[i] =
            TPCXColor{static_cast<uint8_t>(qRed(Table[i])), static_cast<uint8_t>(qGreen(Table[i])),
                      static_cast<uint8_t>(qBlue(Table[i]))};
        Transparent = Transparent || qAlpha(Table[i]) < 255;
    }
    const size_t W = static_cast<size_t>(Picture.Width);
    Picture.Indices.resize(W * static_cast<size_t>(Picture.Height));
    for (int32_t y = 0; y < Picture.Height; ++y)
        std::memcpy(Picture.Indices.data() + y * W, Indexed.constScanLine(y), W);
    if (!Transparent)
        return;
    Picture.Alpha.resize(Picture.Indices.size());
    bool AnyTransparent = false;
    for (size_t i = 0; i < Picture.Indices.size(); ++i) {
        const int Index = Picture.Indices[i];
        Picture.Alpha[i] = Index < Picture.PaletteCount ? qAlpha(Table[Index]) : 255;
        AnyTransparent = AnyTransparent || Picture.Alpha[i] < 255;
    }
    if (!AnyTransparent)
        Picture.Alpha.clear();
}

// Red, green, blue and alpha of each pixel; Sample turns one decoded pixel into them.
template <class TPixel, class TSample>
void TakeColours(const QImage& Decoded, TPngPicture& Picture, TSample Sample) {
    const size_t Count = static_cast<size_t>(Picture.Width) * static_cast<size_t>(Picture.Height);
    Picture.Rgb.resize(3 * Count);
    Picture.Alpha.resize(Count);
    bool AnyTransparent = false;
    uint8_t* Rgb = Picture.Rgb.data();
    uint8_t* Alpha = Picture.Alpha.data();
    for (int32_t y = 0; y < Picture.Height; ++y) {
        const auto* Line = reinterpret_cast<const TPixel*>(Decoded.constScanLine(y));
        for (int32_t x = 0; x < Picture.Width; ++x, Rgb += 3, ++Alpha)
            AnyTransparent = !Sample(Line[x], Rgb, *Alpha) || AnyTransparent;
    }
    if (!AnyTransparent)
        Picture.Alpha.clear();
}

// Greyscale and colour pictures: of 16-bit samples the high byte, not Qt's rounding.
// Each Sample returns whether the pixel is opaque.
void TakeColours(const QImage& Loaded, TPngPicture& Picture) {
    if (Picture.Header.BitDepth == 16) {
        TakeColours<QRgba64>(Converted(Loaded, QImage::Format_RGBA64), Picture,
                             [](QRgba64 P, uint8_t* Rgb, uint8_t& A) {
                                 Rgb[0] = static_cast<uint8_t>(P.red() >> 8);
                                 Rgb[1] = static_cast<uint8_t>(P.green() >> 8);
                                 Rgb[2] = static_cast<uint8_t>(P.blue() >> 8);
                                 A = static_cast<uint8_t>(P.alpha() >> 8);
                                 return P.isOpaque();
                             });
        return;
    }
    TakeColours<QRgb>(Converted(Loaded, QImage::Format_ARGB32), Picture,
                      [](QRgb P, uint8_t* Rgb, uint8_t& A) {
                          Rgb[0] = static_cast<uint8_t>(qRed(P));
                          Rgb[1] = static_cast<uint8_t>(qGreen(P));
                          Rgb[2] = static_cast<uint8_t>(qBlue(P));
                          A = static_cast<uint8_t>(qAlpha(P));
                          return A == 255;
                      });
}

} // namespace

bool HasPngSignature(const uint8_t* Data, size_t Size) {
    return Size >= sizeof kPngSignature &&
           std::memcmp(Data, kPngSignature, sizeof kPngSignature) == 0;
}

std::optional<TPngHeader> ReadPngHeader(const uint8_t* Data, size_t Size) {
    constexpr size_t kIhdrEnd = sizeof kPngSignature + kChunkFrame + kPngIhdrLength;
    if (!HasPngSignature(Data, Size) || Size < kIhdrEnd)
        return std::nullopt;
    const uint8_t* Chunk = Data + sizeof kPngSignature;
    const uint8_t* Ihdr = Chunk + 8;
    if (ReadUInt32BE(Chunk) != kPngIhdrLength || !IsType(Chunk + 4, "IHDR") ||
        PngChunkCrc(Chunk + 4, Ihdr, kPngIhdrLength) != ReadUInt32BE(Ihdr + kPngIhdrLength))
        return std::nullopt;
    TPngHeader Header;
    Header.Width = ReadUInt32BE(Ihdr);
    Header.Height = ReadUInt32BE(Ihdr + 4);
    Header.BitDepth = Ihdr[8];
    Header.ColourType = Ihdr[9];
    Header.Interlaced = Ihdr[12] == 1;
    const bool SizeAllowed = Header.Width > 0 && Header.Width <= kPngLargestChunk &&
                             Header.Height > 0 && Header.Height <= kPngLargestChunk;
    if (!SizeAllowed || !IsAllowedDepth(Header.ColourType, Header.BitDepth) || Ihdr[10] != 0 ||
        Ihdr[11] != 0 || Ihdr[12] > 1)
        return std::nullopt;
    return Header;
}

TPngPicture ReadPng(const uint8_t* Data, size_t Size) {
    const auto Header = ReadPngHeader(Data, Size);
    if (!Header) {
        // A file that ends within its header is cut short rather than no PNG at all.
        const bool CutShort = HasPngSignature(Data, Size) &&
                              Size < sizeof kPngSignature + kChunkFrame + kPngIhdrLength;
        throw EInvalidGraphic(CutShort ? kPngCutShortText : kInvalidPngText);
    }
    if (Size > static_cast<size_t>(INT32_MAX))
        throw EInvalidGraphic(kInvalidPngText);
    RefuseHugePicture(*Header);
    CheckChunks(*Header, Data, Size);
    const QImage Loaded = ReadWithQt(Data, Size, "png", kInvalidPngText);
    TPngPicture Picture;
    Picture.Header = *Header;
    Picture.Width = Loaded.width();
    Picture.Height = Loaded.height();
    if (static_cast<uint32_t>(Picture.Width) != Header->Width ||
        static_cast<uint32_t>(Picture.Height) != Header->Height)
        throw EInvalidGraphic(kInvalidPngText);
    if (Header->ColourType == kPngIndexed)
        TakeIndices(Loaded, Picture);
    else
        TakeColours(Loaded, Picture);
    return Picture;
}

std::string DroppedTransparencyText(const std::string& FileName) {
    return "\"" + FileName +
           "\" has pixels that are not opaque; the image keeps their colours without their "
           "transparency.";
}

TPngPicture LoadPngFile(const std::string& FileName) {
    TMemoryStream Memory;
    Memory.LoadFromFile(FileName);
    return ReadPng(Memory.Memory(), static_cast<size_t>(Memory.Size()));
}

} // namespace varnholt
