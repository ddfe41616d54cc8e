// The version layer: finding the version block in an executable file, copying it and
// looking values up, on small ELF files and on this test's own executable.
#include "ElfFixture.h"
#include "TestFiles.h"

#include "platform/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace varnholt;
using namespace varnholt::test;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

std::vector<uint8_t> Block(std::initializer_list<TVersionValue> Values) {
    return EncodeVersionBlock(std::span<const TVersionValue>(Values.begin(), Values.size()));
}

std::string ValueText(const std::vector<uint8_t>& Data, std::string_view Key) {
    const void* Value = nullptr;
    uint32_t Length = 0;
    if (!VerQueryValue(Data.data(), static_cast<uint32_t>(Data.size()), Key, &Value, &Length))
        return "<none>";
    return std::string(static_cast<const char*>(Value), Length);
}

class VersionInfoTest : public ::testing::Test {
protected:
    TScratchFolder Folder;

    std::string Write(const std::vector<uint8_t>& Bytes) {
        const std::string Path = Folder / "program";
        WriteFileBytes(Path, Bytes);
        return Path;
    }

    // The block as the three calls deliver it from the file; empty when there is none.
    static std::vector<uint8_t> ReadBlock(const std::string& Path) {
        const uint32_t Size = GetFileVersionInfoSize(Path);
        std::vector<uint8_t> Data(Size);
        if (Size > 0) {
            EXPECT_TRUE(GetFileVersionInfo(Path, Size, Data.data()));
        }
        return Data;
    }
};

const std::vector<uint8_t> kUsBlock =
    Block({{"\\VarFileInfo\\Translation"sv, "\x09\x04\xE4\x04"sv},
           {"\\StringFileInfo\\040904E4\\FileVersion"sv, "2.0.0.1\0"sv}});

} // namespace

TEST_F(VersionInfoTest, FindsTheBlockAmongOtherSections) {
    for (bool Is64 : {true, false}) {
        const std::string Path = Write(ElfFile({{".text", BytesOf("code")},
                                                {".varnholt_version", kUsBlock},
                                                {".data", BytesOf("data")}},
                                               Is64));
        const std::vector<uint8_t> Data = ReadBlock(Path);
        EXPECT_EQ(Data, kUsBlock) << (Is64 ? "ELF64" : "ELF32");
        EXPECT_EQ(ValueText(Data, "\\VarFileInfo\\Translation"), "\x09\x04\xE4\x04"s);
        EXPECT_EQ(ValueText(Data, "\\StringFileInfo\\040904E4\\FileVersion"), "2.0.0.1\0"s);
        EXPECT_EQ(ValueText(Data, "\\StringFileInfo\\040904E4\\ProductName"), "<none>");
    }
}

TEST_F(VersionInfoTest, NoBlockGivesSizeZero) {
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
    };
    std::vector<uint8_t> Padded = kUsBlock;
    Padded.resize(Padded.size() + 16, 0);
    std::vector<uint8_t> Oversized = kUsBlock;
    Oversized[4] = 0xFF; // declares more than the section holds
    std::vector<uint8_t> WrongMagic = kUsBlock;
    WrongMagic[0] = 'X';
    std::vector<uint8_t> Truncated = ElfFile({{".varnholt_version", kUsBlock}});
    Truncated.resize(Truncated.size() / 2);
    const std::vector<TCase> Cases = {
        {"no such section", ElfFile({{".text", BytesOf("code")}})},
        {"other name of the same length", ElfFile({{".varnholt_versioX", kUsBlock}})},
        {"no contents in the file", ElfFile({{".varnholt_version", kUsBlock, 8}})},
        {"wrong magic", ElfFile({{".varnholt_version", WrongMagic}})},
        {"block larger than the section", ElfFile({{".varnholt_version", Oversized}})},
        {"section table cut off", Truncated},
        {"no ELF file", BytesOf("#!/bin/sh\necho hello\n")},
        {"empty file", {}},
    };
    for (const TCase& Case : Cases) {
        const std::string Path = Write(Case.Bytes);
        EXPECT_EQ(GetFileVersionInfoSize(Path), 0u) << Case.What;
        uint8_t Buffer[256];
        EXPECT_FALSE(GetFileVersionInfo(Path, sizeof Buffer, Buffer)) << Case.What;
    }
    EXPECT_EQ(GetFileVersionInfoSize(Folder / "missing"), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(Folder.Path()), 0u); // a folder

    // A section padded behind the block still gives the block's own size.
    EXPECT_EQ(GetFileVersionInfoSize(Write(ElfFile({{".varnholt_version", Padded}}))),
              kUsBlock.size());
}

TEST_F(VersionInfoTest, ReadRefusesAnotherSize) {
    const std::string Path = Write(ElfFile({{".varnholt_version", kUsBlock}}));
    std::vector<uint8_t> Data(kUsBlock.size() + 1);
    EXPECT_FALSE(GetFileVersionInfo(Path, static_cast<uint32_t>(Data.size()), Data.data()));
    EXPECT_FALSE(GetFileVersionInfo(Path, static_cast<uint32_t>(Data.size() - 2), Data.data()));
}

TEST_F(VersionInfoTest, QueryStaysInsideTheBlock) {
    // A value whose length runs past the end of the buffer is not delivered, and values
    // after it are not reached.
    std::vector<uint8_t> Data = Block({{"\\A"sv, "xy"sv}, {"\\B"sv, "zz"sv}});
    Data[12 + 2 + 2] = 0x40; // the length of \A's value
    EXPECT_EQ(ValueText(Data, "\\A"), "<none>");
    EXPECT_EQ(ValueText(Data, "\\B"), "<none>");

    const std::vector<uint8_t> Good = Block({{"\\A"sv, "xy"sv}, {"\\B"sv, "zz"sv}});
    EXPECT_EQ(ValueText(Good, "\\B"), "zz");
    const void* Value = nullptr;
    uint32_t Length = 7;
    // A buffer shorter than the block declares: only what the buffer holds is read.
    EXPECT_FALSE(
        VerQueryValue(Good.data(), static_cast<uint32_t>(Good.size() - 1), "\\B", &Value, &Length));
    EXPECT_EQ(Length, 0u);
    EXPECT_EQ(Value, nullptr);
    EXPECT_FALSE(VerQueryValue(Good.data(), 8, "\\A", &Value, &Length));
}

TEST_F(VersionInfoTest, OwnExecutableCarriesTheBuildsBlock) {
    const std::string Self = ExecutableFileName();
    ASSERT_FALSE(Self.empty());
    const std::vector<uint8_t> Data = ReadBlock(Self);
    ASSERT_FALSE(Data.empty());
    EXPECT_EQ(ValueText(Data, "\\VarFileInfo\\Translation"), "\x09\x04\xE4\x04"s);
    EXPECT_EQ(ValueText(Data, "\\StringFileInfo\\040904E4\\FileVersion"),
              std::string(VARNHOLT_EXPECTED_VERSION) + '\0');
}
