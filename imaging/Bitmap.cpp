#include "Bitmap.h"

#include "imaging/QtImageRead.h"
#include "platform/SaveFile.h"

#include <cstring>

namespace varnholt {

namespace {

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

// An 8-bit indexed image of the picture: its colour table and every index as they are.
QImage IndexedImage(const TIndexedBmpPicture& Picture) {
    QImage Image(Picture.Width, Picture.Height, QImage::Format_Indexed8);
    if (Image.isNull())
        throw EOutOfMemory(kOutOfMemoryText);
    Image.fill(0); // the padding of every row too: no byte stays undefined
    QList<QRgb> Table;
    for (const TPCXColor& C : Picture.Table)
        Table.append(qRgb(C.Red, C.Green, C.Blue));
    Image.setColorTable(Table);
    for (int y = 0; y < Picture.Height; ++y)
        std::memcpy(Image.scanLine(y), Picture.Indices.data() + size_t(y) * size_t(Picture.Width),
                    static_cast<size_t>(Picture.Width));
    return Image;
}

// Pictures of 16, 24 and 32 bits, through Qt's reader, once it is sure that the file holds
// every row: the reader would leave missing rows undefined.
QImage ReadDirectColourBmp(const TBmpHeader& Header, const uint8_t* Data, size_t Size) {
    if (MissesPixelData(Header, Size))
        throw EInvalidGraphic(kBitmapCutShortText);
    QImage Loaded = ReadWithQt(Data, Size, "bmp", kInvalidBitmapText);
    if (Header.BitCount == 16 || Header.BitCount == 32)
        WidenChannels(Loaded, Header.ChannelBits);
    if (Loaded.isNull())
        throw EOutOfMemory(kOutOfMemoryText);
    return Loaded;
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
    // Qt's reader would swap the two colours of some 1-bit pictures, and leave the pixels
    // that run-length codes skip undefined: the indexed kinds are read here.
    QImage Loaded = Header->BitCount <= 8 ? IndexedImage(ReadIndexedBmp(*Header, Data, Size))
                                          : ReadDirectColourBmp(*Header, Data, Size);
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
    // Through the image's own writer, so that every bitmap the program writes has the
    // same form: never the 1- or 4-bit file that Qt's writer picks for few colours.
    THMM3PCXImage Picture;
    CopyFromBitmap(Picture, *this, FBitsPerPixel > 0 && FBitsPerPixel <= 8 ? pcx8bit : pcx24bit);
    if (Picture.IsEmpty())
        throw EInvalidGraphic(kInvalidBitmapText);
    Picture.WriteBitmap(Stream);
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
    // A picture too large for the game's format is refused while the image is still whole.
    if (!Bitmap.Empty() && (Format == pcx8bit || Format == pcx24bit))
        THMM3PCXImage::PixelDataSizeFor(Bitmap.Width(), Bitmap.Height(), Format);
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

// Whether the bitmap can give the image's Width x Height pixels.
bool CanRead(const THMM3PCXImage& Image, const TBitmap& Bitmap) {
    return Image.Width > 0 && Image.Height > 0 && Image.Width == Bitmap.Width() &&
           Image.Height == Bitmap.Height();
}

// Gives the image the bitmap's pixels in Format: ReadRows fills the bitmap's rows, bottom-up
// and RowSize bytes apart, and ConvertRow turns one of them into the image's row. When the
// bitmap cannot give them all, the image gives up its pixels and the result is false.
template <class TReadRows, class TConvertRow>
bool ReadPixels(THMM3PCXImage& Image, const TBitmap& Bitmap, TPCXPixelFormat Format,
                int64_t RowSize, TReadRows ReadRows, TConvertRow ConvertRow) {
    if (!CanRead(Image, Bitmap)) {
        Image.DropPixels();
        return false;
    }
    const int32_t H = Image.Height;
    const int64_t N = THMM3PCXImage::PixelDataSizeFor(Image.Width, H, Format);
    // At 8 bits the last 768 bytes stay zero: the palette lives in Image.Palette.
    const int64_t Tail = Format == pcx8bit ? THMM3PCXImage::kPaletteSize : 0;
    auto Block = THMM3PCXImage::NewBlock(THMM3PCXImage::kHeaderSize + N + Tail);
    auto Rows = THMM3PCXImage::NewBlock(RowSize * H);
    if (ReadRows(Rows.get()) < H) {
        Image.DropPixels();
        return false;
    }
    uint8_t* Target = Block.get() + THMM3PCXImage::kHeaderSize;
    const int64_t Line = N / H;
    for (int32_t y = 0; y < H; ++y)
        ConvertRow(Target + y * Line, Rows.get() + (H - 1 - y) * RowSize);
    Image.TakeBlock(std::move(Block), THMM3PCXImage::kHeaderSize + N, Format, Tail);
    return true;
}

} // namespace

void ReadBitmap8(THMM3PCXImage& Image, const TBitmap& Bitmap) {
    const int32_t W = Image.Width;
    TRGBQuads Table;
    const bool Read = ReadPixels(
        Image, Bitmap, pcx8bit, W + RowPadding8(W),
        [&](uint8_t* Rows) { return Bitmap.ReadRows8(Rows, Table); },
        [W](uint8_t* Row, const uint8_t* Source) { std::memcpy(Row, Source, W); });
    if (!Read)
        return;
    for (size_t i = 0; i < Table.size(); ++i)
        Image.Palette[i] = TPCXColor{Table[i].rgbRed, Table[i].rgbGreen, Table[i].rgbBlue};
}

void ReadBitmap24(THMM3PCXImage& Image, const TBitmap& Bitmap) {
    const int32_t W = Image.Width;
    ReadPixels(
        Image, Bitmap, pcx24bit, 3 * int64_t{W} + RowPadding24(W),
        [&](uint8_t* Rows) { return Bitmap.ReadRows24(Rows); },
        [W](uint8_t* Row, const uint8_t* Source) {
            for (int32_t x = 0; x < W; ++x) { // blue, green, red to red, green, blue
                Row[3 * x] = Source[3 * x + 2];
                Row[3 * x + 1] = Source[3 * x + 1];
                Row[3 * x + 2] = Source[3 * x];
            }
        });
}

} // namespace varnholt
