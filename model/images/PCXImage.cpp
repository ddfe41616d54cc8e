/*
 * Keeps a picture as one block of header, pixels and room for a palette, with Width, Height,
 * PixelFormat, Pixels and PixelDataSize describing what lies in it. A load fills Buffer first,
 * then ParseBuffer sets those fields from it or clears the image; AssignPixels goes the other way,
 * from the fields to a header that TakeBlock writes. Pixels points into Buffer, so code that
 * replaces or frees Buffer must set it again. Palette lives outside the block: a load copies it
 * out, and a save writes that copy.
 */
#include "PCXImage.h"

#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/SaveFile.h"

#include <cstring>
#include <new>

namespace varnholt {

THMM3PCXImage::THMM3PCXImage() {
    Options.Include(poCountImportantColors);
}

THMM3PCXImage::~THMM3PCXImage() {
    Clear();
}

int32_t THMM3PCXImage::PixelDataSizeFor(int32_t W, int32_t H, TPCXPixelFormat Format) {
    const int BytesPerPixel = Format == pcx24bit ? 3 : 1;
    // W is widened before the multiplication, so the limit is tested on the true size: 30000 x
    // 30000 gives 900,000,000 bytes at 8 bits, which fits, and 2,700,000,000 at 24 bits, which
    // raises.
    const int64_t Size = int64_t{W} * H * BytesPerPixel; // |W x H| <= 2^62: no overflow
    if (Size > INT32_MAX)
        throw EImageTooLarge("The image is too large: " + std::to_string(W) + "x" +
                             std::to_string(H) + " pixels at " + std::to_string(8 * BytesPerPixel) +
                             " bits take " + std::to_string(Size) +
                             " bytes, more than the 2147483647 that a PCX file can hold.");
    return static_cast<int32_t>(Size);
}

void THMM3PCXImage::AssignPixels(int32_t W, int32_t H, TPCXPixelFormat Format,
                                 const uint8_t* Pixels, const TPCXPalette& NewPalette) {
    const int64_t N = PixelDataSizeFor(W, H, Format);
    // At 8 bits the room of the palette follows the pixels, as after a load.
    const int64_t Tail = Format == pcx8bit ? kPaletteSize : 0;
    auto Block = NewBlock(kHeaderSize + N + Tail);
    if (N > 0)
        std::memcpy(Block.get() + kHeaderSize, Pixels, static_cast<size_t>(N));
    // Clear waits until the copy is done: Pixels may point into this image's own buffer, and an
    // error from the size check or the allocation must leave the old picture whole.
    Clear();
    Width = W;
    Height = H;
    if (Format == pcx8bit)
        Palette = NewPalette;
    TakeBlock(std::move(Block), kHeaderSize + N, Format, Tail);
}

std::unique_ptr<uint8_t[]> THMM3PCXImage::NewBlock(int64_t Size) {
    // Refused here because the cast to size_t would turn a negative size into a huge one.
    if (Size < 0 || static_cast<uint64_t>(Size) > SIZE_MAX / 2)
        throw EOutOfMemory(kOutOfMemoryText);
    try {
        return std::make_unique<uint8_t[]>(static_cast<size_t>(Size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kOutOfMemoryText);
    }
}

// Width and Height must already be set, since the header is written from them. Size counts header
// and pixels but not Tail: a 10 x 10 picture at 8 bits comes with Size 112 and Tail 768, which
// gives PixelDataSize 100 and BufferSize 880.
void THMM3PCXImage::TakeBlock(std::unique_ptr<uint8_t[]> Block, int64_t Size,
                              TPCXPixelFormat Format, int64_t Tail) {
    const auto DataSize = static_cast<int32_t>(Size - kHeaderSize);
    WriteInt32LE(Block.get(), DataSize);
    WriteInt32LE(Block.get() + 4, Width);
    WriteInt32LE(Block.get() + 8, Height);
    PixelFormat = Format;
    // The old block is freed here, so callers must have finished reading the old pixels.
    Buffer = std::move(Block);
    BufferSize = Size + Tail;
    Pixels = Buffer.get() + kHeaderSize;
    PixelDataSize = DataSize;
}

void THMM3PCXImage::DropPixels() {
    Buffer.reset();
    BufferSize = 0;
    Pixels = nullptr;
    PixelDataSize = 0;
}

void THMM3PCXImage::Clear() {
    DropPixels();
    Height = 0;
    Width = 0;
    PixelFormat = pcxNone;
}

TPCXPixelFormat THMM3PCXImage::DetectPixelFormat(int32_t S, int32_t W, int32_t H) {
    const int64_t Area = int64_t{W} * H; // fits: |W x H| <= 2^62
    // 8 bits is tried first. For 2 x 2 pixels, S = 4 gives pcx8bit, S = 12 gives pcx24bit and S =
    // 8 gives pcxNone. Two negative sides also give a positive area, so ParseBuffer checks their
    // signs itself.
    if (S == Area)
        return pcx8bit;
    // Area x 3 could overflow 64 bits only for areas far beyond any 32-bit S.
    if (Area > INT32_MIN && Area < INT32_MAX && S == Area * 3)
        return pcx24bit;
    return pcxNone;
}

void THMM3PCXImage::LoadFromFile(const std::string& FileName) {
    Clear();
    if (!FileExists(FileName))
        return;
    TFileStream Stream(FileName, TFileMode::fmOpenReadExclusive);
    const int64_t Size = Stream.Size();
    if (Size <= 0)
        return;
    auto Block = NewBlock(Size);
    const int64_t Got = Stream.Read(Block.get(), Size);
    Buffer = std::move(Block);
    BufferSize = Got; // a file that shrank while read is parsed as what arrived
    ParseBuffer();
}

void THMM3PCXImage::LoadFromStream(TStream& Stream) {
    Clear();
    // Counted from the current position, so an image may start in the middle of a stream, but it
    // takes everything up to the end.
    const int64_t Remaining = Stream.Size() - Stream.Position();
    if (Remaining <= 0)
        return;
    auto Block = NewBlock(Remaining);
    const int64_t Got = Stream.Read(Block.get(), Remaining);
    Buffer = std::move(Block);
    BufferSize = Got;
    ParseBuffer();
}

void THMM3PCXImage::ParseBuffer() {
    if (IsEmpty() || BufferSize < kHeaderSize) {
        Clear();
        return;
    }
    const int32_t S = ReadInt32LE(Buffer.get());
    Width = ReadInt32LE(Buffer.get() + 4);
    Height = ReadInt32LE(Buffer.get() + 8);
    PixelFormat = DetectPixelFormat(S, Width, Height);
    const bool TooShort =
        BufferSize - kHeaderSize < S || (PixelFormat == pcx8bit && BufferSize < kPaletteSize);
    if (PixelFormat == pcxNone || Width <= 0 || Height <= 0 || TooShort) {
        Clear();
        return;
    }
    Pixels = Buffer.get() + kHeaderSize;
    PixelDataSize = S;
    // The palette is found from the end of the data, not from the end of the pixels: in a 10 x 10
    // file of 900 bytes it starts at byte 132, and the 20 bytes after the pixels are skipped.
    if (PixelFormat == pcx8bit)
        std::memcpy(Palette.data(), Buffer.get() + BufferSize - kPaletteSize, kPaletteSize);
}

void THMM3PCXImage::SaveToFile(const std::string& FileName) {
    THHM3CustomDataFile::SaveToFile(FileName);
}

void THMM3PCXImage::SaveToStream(TStream& Stream) {
    if (IsEmpty())
        return;
    // Written from the fields, so a changed Palette is saved, while surplus bytes that a load left
    // in Buffer are not.
    Stream.WriteInt32(PixelDataSize);
    Stream.WriteInt32(Width);
    Stream.WriteInt32(Height);
    Stream.WriteBuffer(Pixels, PixelDataSize);
    if (PixelFormat == pcx8bit)
        Stream.WriteBuffer(Palette.data(), kPaletteSize);
}

std::string ImageStatusText(const THMM3PCXImage& Image) {
    const char* Format = Image.PixelFormat == pcx8bit    ? "8 bits"
                         : Image.PixelFormat == pcx24bit ? "24 bits"
                                                         : "unknown pixel format";
    return std::to_string(Image.Width) + "x" + std::to_string(Image.Height) + " " + Format;
}

} // namespace varnholt
