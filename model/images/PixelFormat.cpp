/*
 * Turns 24-bit pixels into palette indices and back. IndexColors does the work of both
 * ConvertTo8Bit and BuildPalette in one pass, with a table that remembers the index given to each
 * colour and NearestPaletteColor for colours that come after the palette is full. The two
 * conversions build the new pixels in a separate block and hand it to TakeBlock last, because they
 * read from the buffer that it releases.
 */
#include "PixelFormat.h"

#include "model/images/PCXImage.h"
#include "platform/Errors.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace varnholt {

// Blue weighs most in the order and red least: pure red (255, 0, 0) has key 255 and sorts before
// (0, 1, 0) with key 256.
int CompareColors(TPCXColor A, TPCXColor B) {
    const uint32_t KeyA = ColorKey(A);
    const uint32_t KeyB = ColorKey(B);
    return KeyA == KeyB ? 0 : (KeyA < KeyB ? -1 : 1);
}

int FindColor(const TPCXColorArray& List, TPCXColor C) {
    for (size_t i = 0; i < List.size(); ++i)
        if (CompareColors(List[i], C) == 0)
            return static_cast<int>(i);
    return -1;
}

void AddColor(TPCXColorArray& List, TPCXColor C) {
    List.push_back(C);
}

void ColorsToPalette(TPCXColorArray& List, TPCXPalette& Palette) {
    Palette.fill(TPCXColor{0, 0, 0});
    // Without this cut the copy below would write past the palette's 256 entries.
    if (List.size() > Palette.size())
        List.resize(Palette.size());
    std::copy(List.begin(), List.end(), Palette.begin());
}

int FindPaletteColor(const TPCXPalette& Palette, TPCXColor C) {
    for (int i = 0; i < static_cast<int>(Palette.size()); ++i)
        if (CompareColors(Palette[i], C) == 0)
            return i;
    return -1;
}

// The largest distance is 3 x 255 x 255 = 195,075, so int is wide enough and entry 0 always beats
// the starting value. The strict comparison keeps the lower index on a tie: (10, 0, 0) is 100 away
// from both (0, 0, 0) and (20, 0, 0), and the earlier entry wins.
int NearestPaletteColor(const TPCXPalette& Palette, TPCXColor C) {
    int Best = 0;
    int BestDistance = INT32_MAX;
    for (int i = 0; i < static_cast<int>(Palette.size()); ++i) {
        const int R = Palette[i].Red - C.Red;
        const int G = Palette[i].Green - C.Green;
        const int B = Palette[i].Blue - C.Blue;
        const int Distance = R * R + G * G + B * B;
        if (Distance < BestDistance) {
            BestDistance = Distance;
            Best = i;
        }
    }
    return Best;
}

namespace {

// Palette index + 1 by colour key, 0 for a colour not seen yet. calloc leaves the pages of
// a large block untouched until used, so only the keys an image has cost anything.
class TColorIndexTable {
public:
    // One slot for each 24-bit key, 32 MB of address space, so a key needs no range check. Slots
    // hold 0 to 256, one value more than a byte can.
    TColorIndexTable() : FSlots(static_cast<uint16_t*>(std::calloc(size_t{1} << 24, 2))) {
        if (FSlots == nullptr)
            throw EOutOfMemory(kOutOfMemoryText);
    }
    uint16_t& operator[](uint32_t Key) { return FSlots.get()[Key]; }

private:
    // Memory from calloc must go back through free, not the delete[] that unique_ptr would use by
    // default.
    struct TFree {
        void operator()(uint16_t* P) const { std::free(P); }
    };
    std::unique_ptr<uint16_t[], TFree> FSlots;
};

} // namespace

void IndexColors(const uint8_t* Pixels, int64_t Count, TPCXPalette& Palette, uint8_t* Indices) {
    Palette.fill(TPCXColor{0, 0, 0});
    TColorIndexTable Table;
    int Found = 0;
    for (int64_t p = 0; p < Count; ++p) {
        const TPCXColor C{Pixels[3 * p], Pixels[3 * p + 1], Pixels[3 * p + 2]};
        // A reference, so what is stored below is found again at the next pixel of this colour.
        // Pixels red, blue, red set the slots to 1 and 2 and give the indices 0, 1, 0.
        uint16_t& Slot = Table[ColorKey(C)];
        if (Slot == 0) {
            if (Found < 256) {
                Palette[Found] = C;
                Slot = static_cast<uint16_t>(++Found);
            } else if (Indices == nullptr) {
                return; // the palette is complete
            } else {
                // Remembering the nearest entry means one search per distinct colour, not per
                // pixel. It stays right because a full palette no longer changes.
                Slot = static_cast<uint16_t>(NearestPaletteColor(Palette, C) + 1);
            }
        }
        if (Indices != nullptr)
            Indices[p] = static_cast<uint8_t>(Slot - 1);
    }
}

// ---- conversions of THMM3PCXImage ------------------------------------------

bool THMM3PCXImage::ConvertTo24Bit() {
    if (IsEmpty() || PixelFormat != pcx8bit)
        return false;
    const int64_t DataSize = PixelDataSizeFor(Width, Height, pcx24bit);
    const int64_t N = int64_t{Width} * Height;
    auto Block = NewBlock(kHeaderSize + DataSize);
    uint8_t* Target = Block.get() + kHeaderSize;
    const uint8_t* Source = Pixels;
    for (int64_t p = 0; p < N; ++p) {
        // An index is one byte and the palette has 256 entries, so no pixel can point outside it.
        const TPCXColor C = Palette[Source[p]];
        Target[3 * p] = C.Red;
        Target[3 * p + 1] = C.Green;
        Target[3 * p + 2] = C.Blue;
    }
    TakeBlock(std::move(Block), kHeaderSize + DataSize, pcx24bit);
    Palette.fill(TPCXColor{0, 0, 0});
    return true;
}

bool THMM3PCXImage::ConvertTo8Bit() {
    if (IsEmpty() || PixelFormat != pcx24bit)
        return false;
    const int64_t N = PixelDataSizeFor(Width, Height, pcx8bit);
    auto Block = NewBlock(kHeaderSize + N);
    // Filled apart from Palette, so that the image keeps its own palette if IndexColors runs out
    // of memory.
    TPCXPalette NewPalette;
    IndexColors(Pixels, N, NewPalette, Block.get() + kHeaderSize);
    TakeBlock(std::move(Block), kHeaderSize + N, pcx8bit);
    Palette = NewPalette;
    return true;
}

void THMM3PCXImage::BuildPalette() {
    if (IsEmpty() || PixelFormat != pcx24bit)
        return;
    IndexColors(Pixels, int64_t{Width} * Height, Palette, nullptr);
}

} // namespace varnholt
