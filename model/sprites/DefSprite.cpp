/*
 * Builds the bytes of a DEF from a sprite in memory, saves them, and turns a loaded DEF back into
 * such a sprite. The writer computes where the frames begin, then fills the group records and a
 * separate frame buffer side by side, so that each record can hold final file offsets before the
 * buffer is appended. Frames with identical stored bytes are written once and share an offset.
 * Each frame is checked before it is encoded.
 */
#include "DefSprite.h"

#include "model/sprites/DefFrameEncoder.h"
#include "platform/SaveFile.h"

#include <cstring>
#include <map>

namespace varnholt {

namespace {

// Low byte first: 784 (0x310) becomes 10 03 00 00.
void PutUInt32(std::vector<uint8_t>& Out, uint32_t Value) {
    for (int i = 0; i < 4; ++i)
        Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// Guards what follows: the name is copied into a fixed 13-byte buffer, and the encoder reads Width
// x Height pixels without knowing how many there are.
void CheckFrame(const TDefSpriteFrame& Frame, size_t GroupIndex, size_t FrameIndex) {
    const std::string Place =
        "frame " + std::to_string(FrameIndex) + " of group " + std::to_string(GroupIndex);
    if (Frame.Name.size() > THMM3DefFile::kFrameNameSize)
        throw EDefError("The name of " + Place + " is longer than " +
                        std::to_string(THMM3DefFile::kFrameNameSize) + " bytes.");
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 and match an empty frame.
    if (Frame.Pixels.size() != uint64_t{Frame.Width} * Frame.Height)
        throw EDefError("The pixels of " + Place + " do not fill its " +
                        std::to_string(Frame.Width) + "x" + std::to_string(Frame.Height) +
                        " pixels.");
}

// The frame's 32-byte header and its data, as stored.
std::vector<uint8_t> StoredFrame(const TDefSprite& Sprite, const TDefSpriteFrame& Frame,
                                 size_t GroupIndex, size_t FrameIndex) {
    std::vector<uint8_t> Data;
    // The encoder knows only the pixels, so its error is raised again with the frame's place:
    // "Frame 0 of group 1 cannot be written: unknown encoding 4."
    try {
        Data = EncodeDefFrameData(Frame.Pixels.data(), Frame.Width, Frame.Height, Frame.Encoding);
    } catch (const EDefError& Error) {
        throw EDefError("Frame " + std::to_string(FrameIndex) + " of group " +
                        std::to_string(GroupIndex) + " cannot be written: " + Error.what() + ".");
    }
    std::vector<uint8_t> Out;
    Out.reserve(THMM3DefFile::kFrameHeaderSize + Data.size());
    // Eight words make the 32 bytes. A negative Left or Top keeps its two's complement bits: -1 is
    // stored as FF FF FF FF.
    for (const uint32_t Word :
         {static_cast<uint32_t>(Data.size()), Frame.Encoding, Sprite.Width, Sprite.Height,
          Frame.Width, Frame.Height, static_cast<uint32_t>(Frame.Left),
          static_cast<uint32_t>(Frame.Top)})
        PutUInt32(Out, Word);
    Out.insert(Out.end(), Data.begin(), Data.end());
    return Out;
}

} // namespace

std::vector<uint8_t> DefSpriteBytes(const TDefSprite& Sprite, TDefFrameOffsets* Offsets) {
    std::vector<uint8_t> Out;
    for (const uint32_t Word :
         {Sprite.Type, Sprite.Width, Sprite.Height, static_cast<uint32_t>(Sprite.Groups.size())})
        PutUInt32(Out, Word);
    const auto* Palette = reinterpret_cast<const uint8_t*>(Sprite.Palette.data());
    Out.insert(Out.end(), Palette, Palette + sizeof Sprite.Palette);

    // Size of everything ahead of the frames: 784 bytes, then 16 per group and 17 per frame entry
    // (13 of name, 4 of offset). One group of two frames gives 784 + 16 + 34 = 834.
    uint64_t FrameStart = Out.size();
    for (const TDefSpriteGroup& Group : Sprite.Groups)
        FrameStart += THMM3DefFile::kGroupHeaderSize +
                      (THMM3DefFile::kFrameNameSize + 4) * uint64_t{Group.Frames.size()};
    std::vector<uint8_t> Frames;
    std::map<std::vector<uint8_t>, uint32_t> Stored; // frame bytes -> their offset
    TDefFrameOffsets Placed(Sprite.Groups.size());
    for (size_t g = 0; g < Sprite.Groups.size(); ++g) {
        const TDefSpriteGroup& Group = Sprite.Groups[g];
        PutUInt32(Out, Group.Id);
        PutUInt32(Out, static_cast<uint32_t>(Group.Frames.size()));
        // The record's 8 further bytes are written as zero; TDefGroup does not keep them, so they
        // do not survive a load and save.
        PutUInt32(Out, 0);
        PutUInt32(Out, 0);
        // Two passes, because a record lists all its names before its first offset.
        for (size_t i = 0; i < Group.Frames.size(); ++i) {
            CheckFrame(Group.Frames[i], g, i);
            // Zero-filled, so a shorter name is padded with NULs; one of 13 bytes has no
            // terminator.
            char Name[THMM3DefFile::kFrameNameSize] = {};
            std::memcpy(Name, Group.Frames[i].Name.data(), Group.Frames[i].Name.size());
            Out.insert(Out.end(), Name, Name + sizeof Name);
        }
        for (size_t i = 0; i < Group.Frames.size(); ++i) {
            std::vector<uint8_t> Frame = StoredFrame(Sprite, Group.Frames[i], g, i);
            const uint64_t Offset = FrameStart + Frames.size();
            if (Offset > UINT32_MAX)
                throw EDefError("The sprite's frames need more than 4 GiB.");
            // The key is header plus data, so equal pixels at another Left are stored separately,
            // while names play no part. For a repeat, Where points to the earlier entry and its
            // offset is reused. Frame is copied into the map, as it is still needed below.
            const auto [Where, Added] = Stored.try_emplace(Frame, static_cast<uint32_t>(Offset));
            if (Added)
                Frames.insert(Frames.end(), Frame.begin(), Frame.end());
            PutUInt32(Out, Where->second);
            Placed[g].push_back(Where->second);
        }
    }
    Out.insert(Out.end(), Frames.begin(), Frames.end());
    // Assigned last, so an exception leaves the caller's offsets untouched. Entry [g][i] belongs
    // to frame i of group g.
    if (Offsets != nullptr)
        *Offsets = std::move(Placed);
    return Out;
}

void SaveDefSprite(const TDefSprite& Sprite, const std::string& FileName) {
    // Encoded before the stream is created, so a sprite that cannot be written fails first.
    const std::vector<uint8_t> Bytes = DefSpriteBytes(Sprite);
    TSaveFileStream Out(FileName);
    Out.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Out.Commit();
}

TDefSprite DefSpriteOf(const THMM3DefFile& Def) {
    TDefSprite Sprite;
    Sprite.Type = Def.Type;
    Sprite.Width = Def.CanvasWidth;
    Sprite.Height = Def.CanvasHeight;
    Sprite.Palette = Def.Palette;
    for (const TDefGroup& Group : Def.Groups) {
        TDefSpriteGroup& Out = Sprite.Groups.emplace_back();
        Out.Id = Group.Id;
        // Entries that share a frame each get their own copy of the pixels; DefSpriteBytes merges
        // them again. The frame's FullWidth and FullHeight are not carried over: the writer puts
        // the canvas size in their place.
        for (const TDefFrame& Frame : Group.Frames)
            Out.Frames.push_back({Frame.Name, Frame.Encoding, Frame.Width, Frame.Height, Frame.Left,
                                  Frame.Top, Def.DecodeFrame(Frame)});
    }
    return Sprite;
}

} // namespace varnholt
