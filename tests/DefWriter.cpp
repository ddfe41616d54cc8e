#include "DefWriter.h"

#include <algorithm>
#include <stdexcept>

namespace varnholt::test {

namespace {

// Value as Size little-endian bytes at Pos.
void PutWordAt(TBytes& Bytes, size_t Pos, size_t Value, int Size) {
    for (int i = 0; i < Size; ++i)
        Bytes[Pos + static_cast<size_t>(i)] = static_cast<uint8_t>(Value >> (8 * i));
}

// Length of the run of equal pixels that starts at Row[X], at most Limit.
uint32_t RunLength(const uint8_t* Row, uint32_t X, uint32_t Width, uint32_t Limit) {
    uint32_t N = 1;
    while (X + N < Width && N < Limit && Row[X + N] == Row[X])
        ++N;
    return N;
}

// Format 1: (index, length - 1) for a repeat run, (255, length - 1) + bytes for a copy.
void EncodeRunRow(TBytes& Out, const uint8_t* Row, uint32_t Width) {
    for (uint32_t X = 0; X < Width;) {
        const uint32_t Run = RunLength(Row, X, Width, 256);
        if (Run >= 3 && Row[X] != 255) {
            Out.insert(Out.end(), {Row[X], static_cast<uint8_t>(Run - 1)});
            X += Run;
            continue;
        }
        uint32_t N = 0; // copy up to the next repeatable run
        while (X + N < Width && N < 256 && (N == 0 || RunLength(Row, X + N, Width, 3) < 3))
            ++N;
        Out.insert(Out.end(), {255, static_cast<uint8_t>(N - 1)});
        Out.insert(Out.end(), Row + X, Row + X + N);
        X += N;
    }
}

// Formats 2 and 3: one byte (code << 5 | length - 1); code 7 copies, 0..6 repeat itself.
void EncodeSegmentRow(TBytes& Out, const uint8_t* Row, uint32_t Width) {
    for (uint32_t X = 0; X < Width;) {
        const uint32_t Run = RunLength(Row, X, Width, 32);
        if (Row[X] < 7) {
            Out.push_back(static_cast<uint8_t>(Row[X] << 5 | (Run - 1)));
            X += Run;
            continue;
        }
        uint32_t N = 0;
        while (X + N < Width && N < 32 && Row[X + N] >= 7)
            ++N;
        Out.push_back(static_cast<uint8_t>(7 << 5 | (N - 1)));
        Out.insert(Out.end(), Row + X, Row + X + N);
        X += N;
    }
}

} // namespace

TBytes EncodeDefFrame(const TTestDefFrame& Frame) {
    const uint32_t W = Frame.Width;
    const uint32_t H = Frame.Height;
    if (Frame.Pixels.size() != size_t{W} * H)
        throw std::logic_error("a test frame needs Width x Height pixels");
    if (Frame.Encoding == 0)
        return Frame.Pixels;
    TBytes Out;
    if (Frame.Encoding == 1) {
        Out.resize(size_t{4} * H);
        for (uint32_t Y = 0; Y < H; ++Y) {
            PutWordAt(Out, size_t{4} * Y, Out.size(), 4);
            EncodeRunRow(Out, Frame.Pixels.data() + size_t{Y} * W, W);
        }
        return Out;
    }
    // Format 2: an offset a row. Format 3: an offset for every block of 32 pixels.
    const uint32_t Blocks = Frame.Encoding == 3 ? (W + 31) / 32 : 1;
    const uint32_t BlockWidth = Frame.Encoding == 3 ? 32 : W;
    Out.resize(size_t{2} * H * Blocks);
    for (uint32_t Y = 0; Y < H; ++Y) {
        for (uint32_t B = 0; B < Blocks; ++B) {
            PutWordAt(Out, size_t{2} * (Y * Blocks + B), Out.size(), 2);
            const uint32_t X = B * BlockWidth;
            EncodeSegmentRow(Out, Frame.Pixels.data() + size_t{Y} * W + X,
                             std::min(BlockWidth, W - X));
        }
    }
    return Out;
}

size_t DefFrameOffset(const TTestDef& Def, size_t Group, size_t Index) {
    size_t Pos = 16 + 768;
    for (const TTestDefGroup& G : Def.Groups)
        Pos += 16 + 17 * G.Frames.size();
    for (size_t g = 0; g < Def.Groups.size(); ++g)
        for (size_t i = 0; i < Def.Groups[g].Frames.size(); ++i) {
            if (g == Group && i == Index)
                return Pos;
            Pos += 32 + EncodeDefFrame(Def.Groups[g].Frames[i]).size();
        }
    throw std::logic_error("no such test frame");
}

TBytes DefBytes(const TTestDef& Def) {
    TBytes Out;
    PutInt32(Out, static_cast<int32_t>(Def.Type));
    PutInt32(Out, static_cast<int32_t>(Def.Width));
    PutInt32(Out, static_cast<int32_t>(Def.Height));
    PutInt32(Out, static_cast<int32_t>(Def.Groups.size()));
    const auto* Palette = reinterpret_cast<const uint8_t*>(Def.Palette.data());
    Out.insert(Out.end(), Palette, Palette + 768);
    TBytes Frames;
    size_t FrameStart = Out.size();
    for (const TTestDefGroup& G : Def.Groups)
        FrameStart += 16 + 17 * G.Frames.size();
    for (const TTestDefGroup& G : Def.Groups) {
        PutInt32(Out, static_cast<int32_t>(G.Id));
        PutInt32(Out, static_cast<int32_t>(G.Frames.size()));
        PutInt32(Out, 0);
        PutInt32(Out, 0);
        for (const TTestDefFrame& F : G.Frames)
            PutField(Out, F.Name, 13);
        for (const TTestDefFrame& F : G.Frames) {
            PutInt32(Out, static_cast<int32_t>(FrameStart + Frames.size()));
            const TBytes Data = EncodeDefFrame(F);
            for (const uint32_t Word :
                 {static_cast<uint32_t>(Data.size()), F.Encoding, Def.Width, Def.Height, F.Width,
                  F.Height, static_cast<uint32_t>(F.Left), static_cast<uint32_t>(F.Top)})
                PutInt32(Frames, static_cast<int32_t>(Word));
            Frames.insert(Frames.end(), Data.begin(), Data.end());
        }
    }
    Out.insert(Out.end(), Frames.begin(), Frames.end());
    return Out;
}

TBytes SamplePixels(uint32_t Width, uint32_t Height, unsigned Seed) {
    TBytes Pixels(size_t{Width} * Height);
    for (size_t i = 0; i < Pixels.size(); ++i) {
        const size_t Band = (i + Seed) / 5 % 6; // bands of five pixels
        Pixels[i] = Band == 0   ? 0
                    : Band == 1 ? 5
                    : Band == 2 ? 255
                    : Band == 3 ? 1
                                : static_cast<uint8_t>(7 + (i * 31 + Seed) % 240);
    }
    return Pixels;
}

TBytes ReferenceCanvas(const TTestDef& Def, const TTestDefFrame& Frame) {
    TBytes Canvas(size_t{Def.Width} * Def.Height, 0);
    for (int64_t Y = 0; Y < Def.Height; ++Y)
        for (int64_t X = 0; X < Def.Width; ++X) {
            const int64_t FX = X - Frame.Left;
            const int64_t FY = Y - Frame.Top;
            if (FX >= 0 && FX < Frame.Width && FY >= 0 && FY < Frame.Height)
                Canvas[static_cast<size_t>(Y * Def.Width + X)] =
                    Frame.Pixels[static_cast<size_t>(FY * Frame.Width + FX)];
        }
    return Canvas;
}

void SetWord(TBytes& Bytes, size_t Pos, uint32_t Value) {
    PutWordAt(Bytes, Pos, Value, 4);
}

} // namespace varnholt::test
