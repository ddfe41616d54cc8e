// The game's DEF sprites: a 784-byte header (type, canvas width and height, group count and
// a 256-colour palette), the group records (id, frame count, 8 further bytes, the 13-byte
// frame names, the 32-bit frame offsets) and the frames. A frame is a 32-byte header (data
// size, encoding, full width and height, its own width and height, left and top on the
// canvas) followed by its data in one of four encodings:
//   0  the pixels, row by row;
//   1  a 32-bit offset for every row, each row (code, length - 1) byte pairs: code 255
//      copies the next length bytes, any other code repeats itself length times;
//   2  a 16-bit offset for every row, each row one-byte segments: the upper 3 bits are
//      the code, the lower 5 bits length - 1; code 7 copies the next length bytes, codes
//      0 to 6 repeat that palette index length times;
//   3  as 2, but a 16-bit offset for every 32 pixels of every row.
// Offsets inside a frame count from the start of its data. All words are little-endian.
#pragma once

#include "model/images/PixelFormat.h"
#include "platform/Errors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varnholt {

// A file that is not a readable DEF: too short, counts or offsets beyond the file, an
// unknown encoding, a frame whose rows run past its data.
class EDefError : public Exception {
public:
    using Exception::Exception;
};

// A DEF whose frames hold more pixels than the reader was told to allow (MaxFramePixels).
class EDefLimitError : public EDefError {
public:
    EDefLimitError(uint64_t Pixels, uint64_t Limit);
    const uint64_t Pixels;
    const uint64_t Limit;
};

struct TDefFrame {
    std::string Name;    // the 13-byte name up to its first NUL
    uint32_t Offset = 0; // of the frame's header in the file
    uint32_t DataSize = 0;
    uint32_t Encoding = 0; // 0 to 3
    uint32_t FullWidth = 0;
    uint32_t FullHeight = 0;
    uint32_t Width = 0; // the frame's own rectangle
    uint32_t Height = 0;
    int32_t Left = 0; // its place on the canvas; pixels off the canvas are dropped
    int32_t Top = 0;
};

struct TDefGroup {
    uint32_t Id = 0; // the group record's first field
    std::vector<TDefFrame> Frames;
};

class THMM3DefFile {
public:
    static constexpr int kHeaderSize = 16 + 768;
    static constexpr int kGroupHeaderSize = 16;
    static constexpr int kFrameNameSize = 13;
    static constexpr int kFrameHeaderSize = 32;
    // The largest canvas drawn: the game's own are a few hundred pixels a side.
    static constexpr uint32_t kMaxCanvasSide = 16384;
    // A canvas is filled, not stored: a file of a few bytes may declare any size. The area
    // any file may draw on; beyond it, a canvas needs a file of at least one byte for every
    // kMaxDefPixelsPerByte of its pixels.
    static constexpr uint64_t kCanvasAreaAllowance = uint64_t{2048} * 2048;
    // What an export of every frame may write, in pixels, whatever the file's size
    // (entries may share one frame, so a few bytes add a whole canvas); beyond it, again
    // one byte of file for every kMaxDefPixelsPerByte pixels.
    static constexpr uint64_t kExportPixelAllowance = uint64_t{64} << 20;

    // Reads and checks the whole file: every frame decodes once it has loaded. Raises
    // EFOpenError when the file cannot be opened, EDefError naming the file when it is not
    // a readable DEF. A failed load leaves the object empty.
    void LoadFromFile(const std::string& FileName);
    // The same for the bytes of a file; the EDefError names no file.
    void LoadFromBytes(std::vector<uint8_t> Bytes);

    // The frame's own Width x Height palette indices, row by row from the top.
    std::vector<uint8_t> DecodeFrame(const TDefFrame& Frame) const;
    // The canvas, CanvasWidth x CanvasHeight indices filled with 0, with the frame's pixels
    // placed at Left, Top; those outside the canvas are dropped. EDefError for a canvas
    // wider or higher than kMaxCanvasSide.
    std::vector<uint8_t> DrawFrame(const TDefFrame& Frame) const;
    // EDefError, naming the limit, unless the canvas can be drawn: no side beyond
    // kMaxCanvasSide, and no more pixels than MaxCanvasArea.
    void CheckCanvas() const;
    // The largest canvas area that this file can plausibly hold.
    uint64_t MaxCanvasArea() const;
    // EDefError, naming the limit, when drawing every frame on the canvas would come to
    // more pixels than MaxExportPixels.
    void CheckExport() const;
    uint64_t MaxExportPixels() const;
    size_t FileSize() const { return FBytes.size(); }
    // The whole file as loaded.
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

    // Set before loading: the most pixels the frames may hold in all (a frame that others
    // share counted once). A file whose frame headers declare more is refused, naming the
    // limit, before any frame is decoded, so that a caller that must answer quickly (the
    // preview) bounds what a load may cost it.
    uint64_t MaxFramePixels = UINT64_MAX;

    uint32_t Type = 0;
    uint32_t CanvasWidth = 0;
    uint32_t CanvasHeight = 0;
    TPCXPalette Palette{};
    std::vector<TDefGroup> Groups; // in file order

private:
    void Load(std::vector<uint8_t> Bytes, const std::string& Subject);
    void Parse();
    void ReadGroups(uint32_t Count);
    TDefFrame ReadFrame(size_t GroupIndex, size_t FrameIndex, const uint8_t* Name,
                        uint32_t Offset) const;
    void CheckFrames() const;

    std::vector<uint8_t> FBytes; // the whole file
};

} // namespace varnholt
