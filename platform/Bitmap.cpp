#include "Bitmap.h"

#include "platform/SaveFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <bit>
#include <cstring>
#include <optional>

namespace varnholt {

namespace {

// Large pictures are allowed; a header that asks for more than this is refused.
constexpr int kAllocationLimitMB = 1024;

uint32_t U16At(const uint8_t* P) {
    return uint32_t{P[0]} | uint32_t{P[1]} << 8;
}
uint32_t U32At(const uint8_t* P) {
    return U16At(P) | U16At(P + 2) << 16;
}

struct TBmpHeader {
    int64_t Width;
    int64_t Height;
    int BitCount;
    // Bits of red, green and blue in a pixel of 16 or 32 bits; 8 where not stated.
    int ChannelBits[3] = {8, 8, 8};
    uint32_t Compression = 0;
};

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kBiAlphaBitFields = 6;

// The size and depth that a BMP file image declares, if its headers are complete.
std::optional<TBmpHeader> ReadBmpHeader(const uint8_t* Data, size_t Size) {
    if (Size < 18 || Data[0] != 'B' || Data[1] != 'M')
        return std::nullopt;
    const uint32_t InfoSize = U32At(Data + 14);
    if (InfoSize == 12 && Size >= 26) // OS/2 core header: 16-bit sizes
        return TBmpHeader{U16At(Data + 18), U16At(Data + 20), static_cast<int>(U16At(Data + 24))};
    if (InfoSize < 16 || Size < 30)
        return std::nullopt;
    TBmpHeader Header{static_cast<int32_t>(U32At(Data + 18)),
                      static_cast<int32_t>(U32At(Data + 22)), static_cast<int>(U16At(Data + 28))};
    const uint32_t Compression = InfoSize >= 20 && Size >= 34 ? U32At(Data + 30) : kBiRgb;
    Header.Compression = Compression;
    if (Header.BitCount == 16 && Compression == kBiRgb) {
        Header.ChannelBits[0] = Header.ChannelBits[1] = Header.ChannelBits[2] = 5;
    } else if ((Header.BitCount == 16 || Header.BitCount == 32) &&
               (Compression == kBiBitFields || Compression == kBiAlphaBitFields) && Size >= 66) {
        // The masks follow the 40-byte header, or sit at the same place inside a longer one.
        for (int c = 0; c < 3; ++c)
            Header.ChannelBits[c] = std::popcount(U32At(Data + 54 + 4 * c));
    }
    return Header;
}

// True when the header declares more pixels than the file can describe, as a hostile file
// of a few bytes may, to make the decoder allocate gigabytes: uncompressed pixel data must
// lie in the file, and run-length coding gives at most 255 pixels for every two bytes.
bool DeclaresMoreThanItHolds(const TBmpHeader& Header, size_t Size) {
    constexpr uint32_t kBiRle8 = 1, kBiRle4 = 2;
    const int64_t Width = Header.Width < 0 ? -Header.Width : Header.Width;
    const int64_t Height = Header.Height < 0 ? -Header.Height : Header.Height;
    if (Header.Compression == kBiRle8 || Header.Compression == kBiRle4)
        return Width * Height > 128 * static_cast<int64_t>(Size) + 65536;
    const int64_t Stride = (Width * std::max(Header.BitCount, 1) + 31) / 32 * 4;
    return Stride > 0 &&
           Height > static_cast<int64_t>(Size) / Stride; // Stride x Height may not fit
}

// A channel of Bits < 8 bits comes from the decoder shifted to the top of its byte, its low
// bits zero: fill them by repeating the value, so that the largest value gives 255.
uint8_t WidenChannel(int Value, int Bits) {
    const uint32_t V = static_cast<uint32_t>(Value) >> (8 - Bits);
    uint32_t Wide = 0;
    int Filled = 0;
    for (; Filled < 8; Filled += Bits)
        Wide = Wide << Bits | V;
    return static_cast<uint8_t>(Wide >> (Filled - 8));
}

void WidenChannels(QImage& Picture, const int (&Bits)[3]) {
    const auto Narrow = [](int B) { return B > 0 && B < 8; };
    if (!Narrow(Bits[0]) && !Narrow(Bits[1]) && !Narrow(Bits[2]))
        return;
    Picture = Picture.convertToFormat(Picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
    for (int y = 0; y < Picture.height(); ++y) {
        auto* Line = reinterpret_cast<QRgb*>(Picture.scanLine(y));
        for (int x = 0; x < Picture.width(); ++x) {
            int Channel[3] = {qRed(Line[x]), qGreen(Line[x]), qBlue(Line[x])};
            for (int c = 0; c < 3; ++c)
                if (Narrow(Bits[c]))
                    Channel[c] = WidenChannel(Channel[c], Bits[c]);
            Line[x] = qRgba(Channel[0], Channel[1], Channel[2], qAlpha(Line[x]));
        }
    }
}

int DepthOf(QImage::Format Format) {
    switch (Format) {
    case QImage::Format_Invalid:
        return 0;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
        return 8;
    default:
        return 24;
    }
}

int DeclaredDepth(int BitCount) {
    switch (BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return BitCount;
    default:
        return 0;
    }
}

// The picture at 24 bits, blue, green, red: alpha is dropped, never applied to the colour.
QImage ToBgr888(const QImage& Source) {
    if (Source.format() == QImage::Format_BGR888)
        return Source;
    if (Source.hasAlphaChannel()) {
        QImage Straight = Source.convertToFormat(QImage::Format_ARGB32);
        Straight.reinterpretAsFormat(QImage::Format_RGB32);
        return Straight.convertToFormat(QImage::Format_BGR888);
    }
    return Source.convertToFormat(QImage::Format_BGR888);
}

QImage ToIndexed8(const QImage& Source) {
    if (Source.format() == QImage::Format_Indexed8)
        return Source;
    return Source.convertToFormat(QImage::Format_Indexed8);
}

} // namespace

void TBitmap::LoadFromMemory(const uint8_t* Data, size_t Size) {
    const auto Header = ReadBmpHeader(Data, Size);
    if (Header && (Header->Width == 0 || Header->Height == 0)) {
        FImage = QImage();
        FBitsPerPixel = DeclaredDepth(Header->BitCount); // an import then gives an empty image
        return;
    }
    if (!Header || Size > static_cast<size_t>(INT32_MAX) || DeclaresMoreThanItHolds(*Header, Size))
        throw EInvalidGraphic(kInvalidBitmapText);
    const QByteArray Bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    QBuffer Device;
    Device.setData(Bytes);
    Device.open(QIODevice::ReadOnly);
    QImageReader Reader(&Device, "bmp");
    Reader.setAllocationLimit(kAllocationLimitMB);
    QImage Loaded;
    if (!Reader.read(&Loaded) || Loaded.isNull())
        throw EInvalidGraphic(kInvalidBitmapText);
    // The picture must not share the caller's bytes.
    Loaded.detach();
    if (Header->BitCount == 16 || Header->BitCount == 32)
        WidenChannels(Loaded, Header->ChannelBits);
    if (Loaded.isNull())
        throw EOutOfMemory(kOutOfMemoryText);
    FImage = std::move(Loaded);
    FBitsPerPixel = DeclaredDepth(Header->BitCount);
}

void TBitmap::LoadFromStream(TStream& Stream) {
    const int64_t Remaining = Stream.Size() - Stream.Position();
    if (Remaining <= 0)
        throw EInvalidGraphic(kInvalidBitmapText);
    auto Data = THMM3PCXImage::NewBlock(Remaining);
    Stream.ReadBuffer(Data.get(), Remaining);
    LoadFromMemory(Data.get(), static_cast<size_t>(Remaining));
}

void TBitmap::LoadFromFile(const std::string& FileName) {
    TMemoryStream Memory;
    Memory.LoadFromFile(FileName);
    LoadFromMemory(Memory.Memory(), static_cast<size_t>(Memory.Size()));
}

void TBitmap::SaveToStream(TStream& Stream) const {
    if (Empty())
        throw EInvalidGraphic(kInvalidBitmapText);
    const QImage Picture =
        FBitsPerPixel > 0 && FBitsPerPixel <= 8 ? ToIndexed8(FImage) : ToBgr888(FImage);
    QByteArray Bytes;
    QBuffer Device(&Bytes);
    Device.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Device, "bmp");
    if (Picture.isNull() || !Writer.write(Picture))
        throw EOutOfMemory(kOutOfMemoryText);
    Stream.WriteBuffer(Bytes.constData(), Bytes.size());
}

void TBitmap::SaveToFile(const std::string& FileName) const {
    TSaveFileStream Stream(FileName);
    SaveToStream(Stream);
    Stream.Commit();
}

void TBitmap::SetBitsPerPixel(int Bits) {
    if (Empty() || (Bits != 8 && Bits != 24))
        return;
    QImage Converted = Bits == 8 ? ToIndexed8(FImage) : ToBgr888(FImage);
    if (Converted.isNull())
        throw EOutOfMemory(kOutOfMemoryText);
    FImage = std::move(Converted);
    FBitsPerPixel = Bits;
}

int TBitmap::ReadRows8(uint8_t* Rows, TRGBQuads& Table) const {
    Table.fill(TRGBQuad{0, 0, 0, 0});
    const QImage Picture = ToIndexed8(FImage);
    if (Picture.isNull())
        return 0;
    const QList<QRgb> Colors = Picture.colorTable();
    for (qsizetype i = 0; i < Colors.size() && i < 256; ++i)
        Table[i] = TRGBQuad{static_cast<uint8_t>(qBlue(Colors[i])),
                            static_cast<uint8_t>(qGreen(Colors[i])),
                            static_cast<uint8_t>(qRed(Colors[i])), 0};
    const int W = Picture.width();
    const int H = Picture.height();
    const int64_t RowSize = W + RowPadding8(W);
    for (int y = 0; y < H; ++y) {
        uint8_t* Row = Rows + (H - 1 - y) * RowSize;
        std::memcpy(Row, Picture.constScanLine(y), W);
        std::memset(Row + W, 0, RowSize - W);
    }
    return H;
}

int TBitmap::ReadRows24(uint8_t* Rows) const {
    const QImage Picture = ToBgr888(FImage);
    if (Picture.isNull())
        return 0;
    const int W = Picture.width();
    const int H = Picture.height();
    const int64_t RowSize = 3 * int64_t{W} + RowPadding24(W);
    for (int y = 0; y < H; ++y) {
        uint8_t* Row = Rows + (H - 1 - y) * RowSize;
        std::memcpy(Row, Picture.constScanLine(y), 3 * size_t(W));
        std::memset(Row + 3 * W, 0, RowSize - 3 * W);
    }
    return H;
}

void TBitmap::Assign(const QImage& Image) {
    FImage = Image;
    FBitsPerPixel = DepthOf(Image.format());
}

void TBitmap::Clear() {
    FImage = QImage();
    FBitsPerPixel = 0;
}

// ---- exchange with PCX images ----------------------------------------------

void CopyToBitmap(const THMM3PCXImage& Image, TBitmap& Bitmap) {
    if (Image.IsEmpty())
        return;
    TMemoryStream Stream;
    Image.WriteBitmap(Stream);
    Stream.SetPosition(0);
    Bitmap.LoadFromStream(Stream);
}

void CopyFromBitmap(THMM3PCXImage& Image, const TBitmap& Bitmap, TPCXPixelFormat Format) {
    Image.Clear();
    if (Bitmap.Empty())
        return;
    Image.PixelFormat = Format;
    Image.Width = Bitmap.Width();
    Image.Height = Bitmap.Height();
    if (Format == pcx8bit)
        ReadBitmap8(Image, Bitmap);
    else if (Format == pcx24bit)
        ReadBitmap24(Image, Bitmap);
}

bool ImportBitmap(THMM3PCXImage& Image, TBitmap& Bitmap) {
    switch (Bitmap.BitsPerPixel()) {
    case 1:
    case 4:
    case 8:
        Bitmap.SetBitsPerPixel(8);
        CopyFromBitmap(Image, Bitmap, pcx8bit);
        return true;
    case 16:
    case 24:
    case 32:
        Bitmap.SetBitsPerPixel(24);
        CopyFromBitmap(Image, Bitmap, pcx24bit);
        return true;
    default:
        return false;
    }
}

namespace {

// The failed pixel read: no pixels, the size and format taken from the bitmap stay.
void DropPixels(THMM3PCXImage& Image) {
    Image.Buffer.reset();
    Image.BufferSize = 0;
    Image.Pixels = nullptr;
    Image.PixelDataSize = 0;
}

// Whether the bitmap can give the image's Width x Height pixels at BytesPerPixel, with a
// pixel data size that the file header can hold.
bool CanRead(const THMM3PCXImage& Image, const TBitmap& Bitmap, int BytesPerPixel) {
    const int64_t N = int64_t{Image.Width} * Image.Height * BytesPerPixel;
    return Image.Width > 0 && Image.Height > 0 && Image.Width == Bitmap.Width() &&
           Image.Height == Bitmap.Height() && N <= INT32_MAX;
}

} // namespace

void ReadBitmap8(THMM3PCXImage& Image, const TBitmap& Bitmap) {
    if (!CanRead(Image, Bitmap, 1)) {
        DropPixels(Image);
        return;
    }
    const int32_t W = Image.Width;
    const int32_t H = Image.Height;
    const int64_t N = int64_t{W} * H;
    // The last 768 bytes stay zero: the palette lives in Image.Palette.
    auto Block =
        THMM3PCXImage::NewBlock(THMM3PCXImage::kHeaderSize + N + THMM3PCXImage::kPaletteSize);
    const int64_t RowSize = W + RowPadding8(W);
    auto Rows = THMM3PCXImage::NewBlock(RowSize * H);
    TRGBQuads Table;
    if (Bitmap.ReadRows8(Rows.get(), Table) < H) {
        DropPixels(Image);
        return;
    }
    uint8_t* Target = Block.get() + THMM3PCXImage::kHeaderSize;
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(Target + int64_t{y} * W, Rows.get() + (H - 1 - y) * RowSize, W);
    for (size_t i = 0; i < Table.size(); ++i)
        Image.Palette[i] = TPCXColor{Table[i].rgbRed, Table[i].rgbGreen, Table[i].rgbBlue};
    Image.TakeBlock(std::move(Block), THMM3PCXImage::kHeaderSize + N, pcx8bit);
    Image.BufferSize += THMM3PCXImage::kPaletteSize;
}

void ReadBitmap24(THMM3PCXImage& Image, const TBitmap& Bitmap) {
    if (!CanRead(Image, Bitmap, 3)) {
        DropPixels(Image);
        return;
    }
    const int32_t W = Image.Width;
    const int32_t H = Image.Height;
    const int64_t N = 3 * int64_t{W} * H;
    auto Block = THMM3PCXImage::NewBlock(THMM3PCXImage::kHeaderSize + N);
    const int64_t RowSize = 3 * int64_t{W} + RowPadding24(W);
    auto Rows = THMM3PCXImage::NewBlock(RowSize * H);
    if (Bitmap.ReadRows24(Rows.get()) < H) {
        DropPixels(Image);
        return;
    }
    uint8_t* Target = Block.get() + THMM3PCXImage::kHeaderSize;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* Source = Rows.get() + (H - 1 - y) * RowSize;
        uint8_t* Row = Target + int64_t{y} * W * 3;
        for (int32_t x = 0; x < W; ++x) {
            Row[3 * x] = Source[3 * x + 2];
            Row[3 * x + 1] = Source[3 * x + 1];
            Row[3 * x + 2] = Source[3 * x];
        }
    }
    Image.TakeBlock(std::move(Block), THMM3PCXImage::kHeaderSize + N, pcx24bit);
}

} // namespace varnholt
