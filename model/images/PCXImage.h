// The game's PCX images (not ZSoft PCX): a 12-byte header of three little-endian 32-bit
// words (pixel data size, width, height), the pixels row by row from the top without
// padding, and for 8-bit images a 256-colour palette in the last 768 bytes of the file.
#pragma once

#include "model/images/PixelFormat.h"
#include "model/shared/CustomDataFile.h"
#include "platform/Errors.h"

#include <cstdint>
#include <memory>
#include <string>

namespace varnholt {

enum TPCXPixelFormat : uint8_t { pcxNone = 0, pcx8bit = 1, pcx24bit = 2 };

enum TPCXOption : uint8_t { poCountImportantColors = 0 };

// A picture too large for the game's format or for a bitmap file: its size does not fit
// the 32-bit word that holds it.
class EImageTooLarge : public Exception {
public:
    using Exception::Exception;
};

// A set of TPCXOption.
class TPCXOptions {
public:
    bool Contains(TPCXOption Option) const { return (FBits >> Option & 1) != 0; }
    void Include(TPCXOption Option) { FBits = static_cast<uint8_t>(FBits | 1u << Option); }
    void Exclude(TPCXOption Option) { FBits = static_cast<uint8_t>(FBits & ~(1u << Option)); }

private:
    uint8_t FBits = 0;
};

class THMM3PCXImage : public THHM3CustomDataFile {
public:
    static constexpr int kHeaderSize = 12;
    static constexpr int kPaletteSize = 768;

    THMM3PCXImage();
    ~THMM3PCXImage() override;

    // Releases the pixels and makes the image empty. Options and Palette keep their values.
    void Clear();
    bool IsEmpty() const { return Buffer == nullptr || BufferSize <= 0; }

    // Clear; a missing file leaves the image empty and reports nothing. Otherwise reads the
    // whole file with exclusive access and parses it; EFOpenError when it cannot be opened.
    void LoadFromFile(const std::string& FileName) override;
    // Clear, then reads what remains of the stream and parses it.
    void LoadFromStream(TStream& Stream) override;
    // Writes the image into a temporary file beside FileName and puts it in place once
    // complete; a failed save leaves the old file as it was and raises the error.
    void SaveToFile(const std::string& FileName) override;
    // The header from the fields, the pixel data and, for an 8-bit image, the palette.
    // Nothing for an empty image. EWriteError on a short write.
    void SaveToStream(TStream& Stream) override;

    // Classifies Buffer's header; a header that fits neither format, a zero or negative
    // size, or a buffer too short for the header, the pixel data or an 8-bit palette
    // leaves the image empty.
    void ParseBuffer();
    // pcx8bit when S = W x H, else pcx24bit when S = W x H x 3, else pcxNone; the products
    // are formed without overflow.
    static TPCXPixelFormat DetectPixelFormat(int32_t S, int32_t W, int32_t H);

    // An 8-bit image becomes 24-bit (the palette is zeroed afterwards); false otherwise.
    // EImageTooLarge, the image unchanged, for more than 715,827,882 pixels.
    bool ConvertTo24Bit();
    // A 24-bit image becomes 8-bit with a palette of its first 256 distinct colours in
    // order of appearance (then black); a colour beyond those gets the index of the
    // nearest palette colour. False for any other image.
    bool ConvertTo8Bit();
    // Fills Palette from the 24-bit pixels as ConvertTo8Bit does.
    void BuildPalette();

    // The Windows bitmap file image of the image (see BitmapWriter.h): nothing for an
    // empty image. EWriteError on a short write; EImageTooLarge, before anything is
    // written, when the file would exceed 4,294,967,295 bytes.
    void WriteBitmap(TStream& Stream) const;
    void WriteBitmap8(TStream& Stream) const;
    void WriteBitmap24(TStream& Stream) const;

    // PixelDataSize of a W x H image in Format (1 or 3 bytes a pixel). EImageTooLarge when
    // it exceeds 2,147,483,647 bytes, the most that the header's signed word holds: more
    // than 715,827,882 pixels at 24 bits. Called before the pixels are allocated.
    static int32_t PixelDataSizeFor(int32_t W, int32_t H, TPCXPixelFormat Format);
    // A zero-filled block of Size bytes; EOutOfMemory when it cannot be had.
    static std::unique_ptr<uint8_t[]> NewBlock(int64_t Size);
    // Makes Block (header + pixel data of Width x Height in Format: Size bytes, then Tail
    // more, as the room of an 8-bit palette) the image's buffer and writes the header into
    // it. The previous buffer is released afterwards.
    void TakeBlock(std::unique_ptr<uint8_t[]> Block, int64_t Size, TPCXPixelFormat Format,
                   int64_t Tail = 0);
    // The image becomes Width x Height pixels of Format copied from Pixels (1 byte a pixel,
    // an index into Palette, at 8 bits; 3 bytes, red, green, blue, at 24). EImageTooLarge,
    // the image untouched, when they do not fit the header's size word.
    void AssignPixels(int32_t Width, int32_t Height, TPCXPixelFormat Format, const uint8_t* Pixels,
                      const TPCXPalette& Palette);
    // Gives up the pixels after a failed pixel read: the image holds none, while its width,
    // height and format stay.
    void DropPixels();

    int32_t Height = 0;
    int32_t Width = 0;
    TPCXPixelFormat PixelFormat = pcxNone;
    TPCXOptions Options;
    TPCXPalette Palette{};
    std::unique_ptr<uint8_t[]> Buffer; // header, pixel data, and after a load the rest of the file
    int64_t BufferSize = 0;
    uint8_t* Pixels = nullptr; // Buffer + 12 while not empty
    int32_t PixelDataSize = 0;
};

// The image window's status text: "WxH 8 bits", "WxH 24 bits" or "WxH unknown pixel format".
std::string ImageStatusText(const THMM3PCXImage& Image);

} // namespace varnholt
