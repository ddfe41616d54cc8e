/*
 * Parses a DEF file held in memory and draws its frames. Loading keeps the raw bytes, reads the
 * header, groups and frame headers with every count and offset checked against the file's size,
 * then decodes each distinct frame once as a test. The frames keep only offsets and sizes, so
 * decoding and drawing later go back to the stored bytes. Limits on pixels and canvas size stand
 * before the large allocations, as a few bytes of header can declare a huge area.
 */
#include "DefFile.h"

#include "model/sprites/DefFrameDecoder.h"
#include "platform/ByteOrder.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace varnholt {

namespace {

// Does no range check of its own: callers must have made sure that four bytes exist at Pos.
uint32_t UInt32At(const std::vector<uint8_t>& Bytes, size_t Pos) {
    return ReadUInt32LE(Bytes.data() + Pos);
}

std::string FramePlace(size_t GroupIndex, size_t FrameIndex) {
    return "frame " + std::to_string(FrameIndex) + " of group " + std::to_string(GroupIndex);
}

} // namespace

EDefLimitError::EDefLimitError(uint64_t Pixels, uint64_t Limit)
    : EDefError("The sprite's frames hold " + std::to_string(Pixels) + " pixels, more than the " +
                std::to_string(Limit) + " allowed here."),
      Pixels(Pixels), Limit(Limit) {}

void THMM3DefFile::LoadFromFile(const std::string& FileName) {
    std::vector<uint8_t> Bytes;
    {
        TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
        Bytes.resize(static_cast<size_t>(Stream.Size()));
        // A file that changed while read is checked as what arrived.
        const int64_t Got = Stream.Read(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        Bytes.resize(static_cast<size_t>(std::max<int64_t>(Got, 0)));
    }
    Load(std::move(Bytes), "\"" + FileName + "\"");
}

void THMM3DefFile::LoadFromBytes(std::vector<uint8_t> Bytes) {
    Load(std::move(Bytes), "The file");
}

void THMM3DefFile::Load(std::vector<uint8_t> Bytes, const std::string& Subject) {
    FBytes = std::move(Bytes);
    // Kept aside because the reset after a failure replaces the whole object, and the caller's
    // limit must outlast it.
    const uint64_t Limit = MaxFramePixels;
    try {
        Parse();
    } catch (const EDefLimitError&) {
        *this = THMM3DefFile();
        MaxFramePixels = Limit;
        // This handler has to stand before the one for EDefError, its base class, which would
        // otherwise catch it and call the file unreadable.
        throw; // the file may be whole: only too large for the caller
    } catch (const EDefError& Error) {
        *this = THMM3DefFile();
        MaxFramePixels = Limit;
        // The messages raised while parsing are fragments without a full stop, such as "its 10
        // bytes are fewer than...", completed here into a sentence.
        throw EDefError(Subject + " is not a readable DEF file: " + Error.what() + ".");
    }
}

void THMM3DefFile::Parse() {
    Groups.clear();
    if (FBytes.size() < kHeaderSize)
        throw EDefError("its " + std::to_string(FBytes.size()) + " bytes are fewer than the " +
                        std::to_string(kHeaderSize) + " of the header");
    Type = UInt32At(FBytes, 0);
    CanvasWidth = UInt32At(FBytes, 4);
    CanvasHeight = UInt32At(FBytes, 8);
    std::memcpy(Palette.data(), FBytes.data() + 16, sizeof Palette);
    ReadGroups(UInt32At(FBytes, 12));
    CheckFrames();
}

void THMM3DefFile::ReadGroups(uint32_t Count) {
    const size_t Size = FBytes.size();
    size_t Pos = kHeaderSize;
    // Dividing the room left avoids a product that could overflow, and a damaged count is refused
    // before reserve asks for memory. This is only a first bound: frame entries take room too, so
    // the loop tests each group record again.
    if (Count > (Size - Pos) / kGroupHeaderSize)
        throw EDefError("its " + std::to_string(Count) + " groups cannot fit in the file");
    constexpr size_t kFrameEntrySize = kFrameNameSize + 4; // a name and an offset
    Groups.reserve(Count);
    for (size_t g = 0; g < Count; ++g) {
        if (Size - Pos < kGroupHeaderSize)
            throw EDefError("the record of group " + std::to_string(g) +
                            " runs past the end of the file");
        TDefGroup Group;
        Group.Id = UInt32At(FBytes, Pos);
        const uint32_t Frames = UInt32At(FBytes, Pos + 4);
        Pos += kGroupHeaderSize;
        if (Frames > (Size - Pos) / kFrameEntrySize)
            throw EDefError("the " + std::to_string(Frames) + " frames of group " +
                            std::to_string(g) + " run past the end of the file");
        const size_t Names = Pos;
        // All names of a group come first, then all offsets. With 3 frames the offsets start three
        // names after Pos, and frame 1 has its offset 4 bytes further on.
        const size_t Offsets = Pos + size_t{kFrameNameSize} * Frames;
        Group.Frames.reserve(Frames);
        for (size_t i = 0; i < Frames; ++i)
            Group.Frames.push_back(ReadFrame(g, i, FBytes.data() + Names + kFrameNameSize * i,
                                             UInt32At(FBytes, Offsets + 4 * i)));
        Pos = Offsets + size_t{4} * Frames;
        Groups.push_back(std::move(Group));
    }
}

TDefFrame THMM3DefFile::ReadFrame(size_t GroupIndex, size_t FrameIndex, const uint8_t* Name,
                                  uint32_t Offset) const {
    const size_t Size = FBytes.size();
    // The first test keeps the subtraction from wrapping, here and in the check of DataSize below.
    if (Offset > Size || Size - Offset < kFrameHeaderSize)
        throw EDefError(FramePlace(GroupIndex, FrameIndex) + ": its header at offset " +
                        std::to_string(Offset) + " lies beyond the end of the file");
    TDefFrame Frame;
    // A name that fills its whole field has no closing zero, so the length is capped at the
    // field's size.
    Frame.Name.assign(reinterpret_cast<const char*>(Name),
                      strnlen(reinterpret_cast<const char*>(Name), kFrameNameSize));
    Frame.Offset = Offset;
    Frame.DataSize = UInt32At(FBytes, Offset);
    Frame.Encoding = UInt32At(FBytes, Offset + 4);
    Frame.FullWidth = UInt32At(FBytes, Offset + 8);
    Frame.FullHeight = UInt32At(FBytes, Offset + 12);
    Frame.Width = UInt32At(FBytes, Offset + 16);
    Frame.Height = UInt32At(FBytes, Offset + 20);
    // Read as signed, since a frame may start left of or above the canvas: 0xFFFFFFFE means -2.
    // DrawFrame clips such frames.
    Frame.Left = static_cast<int32_t>(UInt32At(FBytes, Offset + 24));
    Frame.Top = static_cast<int32_t>(UInt32At(FBytes, Offset + 28));
    if (Frame.Encoding > 3)
        throw EDefError(FramePlace(GroupIndex, FrameIndex) + ": unknown encoding " +
                        std::to_string(Frame.Encoding));
    if (Frame.DataSize > Size - Offset - kFrameHeaderSize)
        throw EDefError(FramePlace(GroupIndex, FrameIndex) + ": its " +
                        std::to_string(Frame.DataSize) +
                        " bytes of data run past the end of the file");
    return Frame;
}

// Decodes every frame once, so that a loaded file holds no frame that fails to decode.
// Frames that share an offset share their data and are decoded once; frames whose data
// overlaps otherwise could make a small file decode into huge areas, so the frames of a
// file may hold no more pixels than the whole file could encode.
void THMM3DefFile::CheckFrames() const {
    // Adds up the declared sizes before anything is decoded, so a sprite over the caller's limit
    // costs no decoding. Three frames sharing one offset with 100 x 50 pixels count as 5000, not
    // 15000.
    std::unordered_set<uint32_t> Counted;
    uint64_t Declared = 0;
    for (const TDefGroup& Group : Groups)
        for (const TDefFrame& Frame : Group.Frames)
            if (Counted.insert(Frame.Offset).second)
                Declared += uint64_t{Frame.Width} * Frame.Height;
    if (Declared > MaxFramePixels)
        throw EDefLimitError(Declared, MaxFramePixels);
    // A second set is needed because Counted already holds every offset.
    std::unordered_set<uint32_t> Decoded;
    uint64_t Pixels = 0;
    for (size_t g = 0; g < Groups.size(); ++g) {
        for (size_t i = 0; i < Groups[g].Frames.size(); ++i) {
            const TDefFrame& Frame = Groups[g].Frames[i];
            if (!Decoded.insert(Frame.Offset).second)
                continue;
            try {
                // The pixels are thrown away; the call is made for the errors it raises, which get
                // the frame's place added below.
                DecodeFrame(Frame); // its own area is bounded by its data
            } catch (const EDefError& Error) {
                throw EDefError(FramePlace(g, i) + ": " + Error.what());
            }
            Pixels += uint64_t{Frame.Width} * Frame.Height;
            // Tested after each frame, so the work stops soon after the total passes the bound.
            if (Pixels > kMaxDefPixelsPerByte * FBytes.size())
                throw EDefError("its frames hold more pixels than the file can encode");
        }
    }
}

std::vector<uint8_t> THMM3DefFile::DecodeFrame(const TDefFrame& Frame) const {
    const size_t Data = size_t{Frame.Offset} + kFrameHeaderSize;
    // Checked again although loading did so, because the caller passes the frame in and it need
    // not be one of this file's Groups.
    if (Data > FBytes.size() || Frame.DataSize > FBytes.size() - Data)
        throw EDefError("the frame's data lies beyond the end of the file");
    return DecodeDefFrameData(FBytes.data() + Data, Frame.DataSize, Frame.Encoding, Frame.Width,
                              Frame.Height);
}

uint64_t THMM3DefFile::MaxCanvasArea() const {
    // A small file gets the fixed allowance; beyond that the bound grows with the file's size.
    return std::max(kCanvasAreaAllowance, kMaxDefPixelsPerByte * FBytes.size());
}

uint64_t THMM3DefFile::MaxExportPixels() const {
    return std::max(kExportPixelAllowance, kMaxDefPixelsPerByte * FBytes.size());
}

void THMM3DefFile::CheckCanvas() const {
    const std::string Canvas = "The canvas of " + std::to_string(CanvasWidth) + "x" +
                               std::to_string(CanvasHeight) + " pixels";
    // The limit on each side also catches a canvas that is extremely long but so thin that its
    // area would pass the next test.
    if (CanvasWidth > kMaxCanvasSide || CanvasHeight > kMaxCanvasSide)
        throw EDefError(Canvas + " is too large to draw (at most " +
                        std::to_string(kMaxCanvasSide) + " pixels a side).");
    if (uint64_t{CanvasWidth} * CanvasHeight > MaxCanvasArea())
        throw EDefError(Canvas + " is more than a file of " + std::to_string(FBytes.size()) +
                        " bytes can plausibly hold (at most " + std::to_string(MaxCanvasArea()) +
                        " pixels).");
}

void THMM3DefFile::CheckExport() const {
    CheckCanvas();
    uint64_t Frames = 0;
    for (const TDefGroup& Group : Groups)
        Frames += Group.Frames.size();
    // Every frame is exported on the whole canvas, so its own cropped size does not matter, and
    // frames that share data count each time: 20 frames on a 100 x 50 canvas come to 100000
    // pixels.
    const uint64_t Pixels = uint64_t{CanvasWidth} * CanvasHeight * Frames;
    if (Pixels > MaxExportPixels())
        throw EDefError("Its " + std::to_string(Frames) + " frames on a canvas of " +
                        std::to_string(CanvasWidth) + "x" + std::to_string(CanvasHeight) +
                        " pixels come to " + std::to_string(Pixels) +
                        " pixels, more than a file of " + std::to_string(FBytes.size()) +
                        " bytes can plausibly hold (at most " + std::to_string(MaxExportPixels()) +
                        " pixels in all).");
}

std::vector<uint8_t> THMM3DefFile::DrawFrame(const TDefFrame& Frame) const {
    // Must come before the canvas is allocated, as its sides are taken straight from the file.
    CheckCanvas();
    // Signed 64-bit values let the canvas size mix with a negative Left or Top without wrapping.
    const int64_t CW = CanvasWidth;
    const int64_t CH = CanvasHeight;
    std::vector<uint8_t> Canvas(static_cast<size_t>(CW * CH), 0);
    const std::vector<uint8_t> Pixels = DecodeFrame(Frame);
    // A frame without pixels leaves the canvas at index 0 and gives the copy below nothing to
    // point into.
    if (Pixels.empty())
        return Canvas;
    // The part of the frame that lies on the canvas, in canvas coordinates.
    const int64_t W = Frame.Width;
    // With Left -3, a width of 10 and a canvas 20 wide, X0 is 0 and X1 is 7: each row copies 7
    // pixels, starting at column 3 of the frame.
    const int64_t X0 = std::max<int64_t>(Frame.Left, 0);
    const int64_t X1 = std::min<int64_t>(int64_t{Frame.Left} + W, CW);
    const int64_t Y0 = std::max<int64_t>(Frame.Top, 0);
    const int64_t Y1 = std::min<int64_t>(int64_t{Frame.Top} + Frame.Height, CH);
    // X0 < X1 keeps out a frame wholly beside the canvas. With Left 25 on a canvas 20 wide, X1 -
    // X0 is negative and would become a huge length for memcpy.
    for (int64_t Y = Y0; Y < Y1 && X0 < X1; ++Y)
        std::memcpy(&Canvas[static_cast<size_t>(Y * CW + X0)],
                    &Pixels[static_cast<size_t>((Y - Frame.Top) * W + (X0 - Frame.Left))],
                    static_cast<size_t>(X1 - X0));
    return Canvas;
}

} // namespace varnholt
