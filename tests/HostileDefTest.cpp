// DEF files that lie: counts, offsets and sizes beyond the file, unknown encodings, rows
// that run past their data, areas larger than the data can encode. Each is refused with a
// message saying what is wrong, and the object is left empty.
#include "DefWriter.h"

#include "model/sprites/DefFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace varnholt::test {
namespace {

// One group with a frame in each encoding.
TTestDef Sample() {
    TTestDef Def;
    Def.Width = 40;
    Def.Height = 8;
    Def.Groups = {{3,
                   {{"one", 1, 8, 3, 0, 0, SamplePixels(8, 3, 1)},
                    {"two", 2, 8, 2, 0, 0, SamplePixels(8, 2, 2)},
                    {"three", 3, 40, 2, 0, 0, SamplePixels(40, 2, 3)},
                    {"zero", 0, 3, 2, 0, 0, SamplePixels(3, 2, 4)}}}};
    return Def;
}

// Offsets of the fields of a frame's header.
enum : size_t { kDataSize = 0, kEncoding = 4, kWidth = 16, kHeight = 20 };

std::string LoadError(const TBytes& Bytes) {
    THMM3DefFile Def;
    try {
        Def.LoadFromBytes(Bytes);
    } catch (const EDefError& Error) {
        EXPECT_TRUE(Def.Groups.empty());
        EXPECT_EQ(Def.CanvasWidth, 0u);
        return Error.what();
    }
    return "loaded";
}

TEST(HostileDefTest, RefusesFilesThatCannotHoldWhatTheyDescribe) {
    const TTestDef Def = Sample();
    const TBytes Good = DefBytes(Def);
    ASSERT_EQ(LoadError(Good), "loaded");
    const auto Frame = [&](size_t i) { return DefFrameOffset(Def, 0, i); };
    const size_t Offsets = 16 + 768 + 16 + 13 * 4; // the group's frame offsets
    const struct {
        const char* Expected; // a part of the message
        std::function<void(TBytes&)> Spoil;
    } Cases[] = {
        {"its 783 bytes are fewer than the 784 of the header", [](TBytes& B) { B.resize(783); }},
        {"its 1000000 groups cannot fit in the file", [](TBytes& B) { SetWord(B, 12, 1000000); }},
        {"the record of group 1 runs past the end of the file",
         [](TBytes& B) {
             // Group 0 lists one empty frame (its header is the file's own first 32
             // bytes); group 1's record is cut short.
             B.assign(16 + 768, 0);
             SetWord(B, 12, 2);
             B.resize(B.size() + 16 + 17 + 10, 0);
             SetWord(B, 16 + 768 + 4, 1);
         }},
        {"the 4000000000 frames of group 0 run past the end of the file",
         [](TBytes& B) { SetWord(B, 788, 4000000000u); }},
        {"frame 2 of group 0: its header at offset 4294967295 lies beyond the end of the file",
         [&](TBytes& B) { SetWord(B, Offsets + 8, 0xFFFFFFFF); }},
        {"frame 3 of group 0: its header at offset",
         [&](TBytes& B) { SetWord(B, Offsets + 12, static_cast<uint32_t>(B.size() - 31)); }},
        {"frame 0 of group 0: unknown encoding 4",
         [&](TBytes& B) { SetWord(B, Frame(0) + kEncoding, 4); }},
        {"frame 1 of group 0: its 4294967295 bytes of data run past the end of the file",
         [&](TBytes& B) { SetWord(B, Frame(1) + kDataSize, 0xFFFFFFFF); }},
        {"frame 3 of group 0: its 7 bytes of data run past the end of the file",
         [&](TBytes& B) { SetWord(B, Frame(3) + kDataSize, 7); }},
        {"frame 0 of group 0: row 2 runs past the frame's data",
         [&](TBytes& B) { SetWord(B, Frame(0) + 32 + 8, 1000); }},
        {"frame 0 of group 0: its row offsets run past the frame's data",
         [&](TBytes& B) { SetWord(B, Frame(0) + kHeight, 100); }},
        {"frame 1 of group 0: row 0 runs past the frame's data",
         [&](TBytes& B) { SetWord(B, Frame(1) + kDataSize, 4); }},
        {"frame 1 of group 0: row 1 runs past the frame's data",
         [&](TBytes& B) { B[Frame(1) + 32 + 2] = 0xFF; }},
        {"frame 2 of group 0: its row offsets run past the frame's data",
         [&](TBytes& B) { SetWord(B, Frame(2) + kDataSize, 7); }},
        {"frame 2 of group 0: row 0 runs past the frame's data",
         [&](TBytes& B) { SetWord(B, Frame(2) + kDataSize, 8); }},
        {"frame 3 of group 0: its rows run past the frame's data",
         [&](TBytes& B) { SetWord(B, Frame(3) + kDataSize, 5); }},
        {"frame 0 of group 0: its 100000x3 pixels are more than its",
         [&](TBytes& B) { SetWord(B, Frame(0) + kWidth, 100000); }},
        {"frame 3 of group 0: its 4294967295x4294967295 pixels are more than its 6 bytes",
         [&](TBytes& B) {
             SetWord(B, Frame(3) + kWidth, 0xFFFFFFFF);
             SetWord(B, Frame(3) + kHeight, 0xFFFFFFFF);
         }},
    };
    for (const auto& Case : Cases) {
        TBytes Bytes = Good;
        Case.Spoil(Bytes);
        EXPECT_NE(LoadError(Bytes).find(Case.Expected), std::string::npos)
            << "expected: " << Case.Expected << "\ngot: " << LoadError(Bytes);
    }
}

// The last frame ends the file: whatever is cut off, something the file announces is lost.
TEST(HostileDefTest, EveryCutOfAFileIsRefused) {
    const TBytes Good = DefBytes(Sample());
    for (size_t Size = 0; Size < Good.size(); ++Size) {
        const TBytes Cut(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Size));
        EXPECT_NE(LoadError(Cut), "loaded") << Size << " bytes";
    }
}

// Frames at different offsets whose data overlaps could make a small file decode into far
// more pixels than it holds; the whole file may describe no more than it could encode.
TEST(HostileDefTest, OverlappingFramesCannotMultiplyTheFile) {
    // 300 raw frames, each one row long, each reaching from its header to the end of the
    // file: every frame's data holds the headers of the frames after it.
    const size_t Count = 300;
    const size_t Tail = 100000;
    TBytes Bytes(16 + 768, 0);
    SetWord(Bytes, 12, 1);
    TBytes Group(16 + 17 * Count, 0);
    SetWord(Group, 4, static_cast<uint32_t>(Count));
    const size_t First = Bytes.size() + Group.size();
    const size_t End = First + 32 * Count + Tail;
    TBytes Frames(End - First, 0);
    for (size_t i = 0; i < Count; ++i) {
        const size_t Header = First + 32 * i;
        const auto Data = static_cast<uint32_t>(End - Header - 32);
        SetWord(Group, 16 + 13 * Count + 4 * i, static_cast<uint32_t>(Header));
        SetWord(Frames, Header - First + kDataSize, Data);
        SetWord(Frames, Header - First + kWidth, Data);
        SetWord(Frames, Header - First + kHeight, 1);
    }
    Bytes.insert(Bytes.end(), Group.begin(), Group.end());
    Bytes.insert(Bytes.end(), Frames.begin(), Frames.end());
    EXPECT_NE(LoadError(Bytes).find("its frames hold more pixels than the file can encode"),
              std::string::npos)
        << LoadError(Bytes);
}

} // namespace
} // namespace varnholt::test
