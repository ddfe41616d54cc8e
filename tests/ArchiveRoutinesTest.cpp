// The small routines of the archive unit: name fix-ups, length-prefixed text, folder
// deletion, and the number format of the load stamp.
#include "TestFiles.h"

#include "model/shared/FileRoutines.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt::test {
namespace {

// One in-place fix-up and its expected result. Before and After must have the same length, since
// the fix-ups get a fixed-size field and cannot grow or shrink it.
struct TFixUpCase {
    const char* Label;
    void (*FixUp)(char*, int);
    std::string Before; // exactly N bytes
    std::string After;
};

class NameFixUp : public ::testing::TestWithParam<TFixUpCase> {};

TEST_P(NameFixUp, WorksInPlaceOnTheFirstNBytes) {
    const TFixUpCase& Case = GetParam();
    std::string Buffer = Case.Before + "TAIL"; // bytes after N stay untouched
    // N is the length of Before without "TAIL", so a fix-up that runs past its field alters the
    // tail and fails the comparison.
    Case.FixUp(Buffer.data(), static_cast<int>(Case.Before.size()));
    EXPECT_EQ(Buffer, Case.After + "TAIL");
}

using namespace std::string_literals;
// The s suffix keeps embedded NULs, which a plain literal turned into a string would cut at.
// TrimAfterExtension leaves the three bytes after the first dot and clears the rest: in
// "A.BMPX\0\0" the dot is at 1, bytes 2 to 4 stay and 5 to 7 become NUL. A NUL among the three
// does not stop the count, so "A.B\0QRST" keeps its Q. In "ABCDEF.G" the third byte after the dot
// would lie outside the field, so nothing is cleared.
INSTANTIATE_TEST_SUITE_P(
    Routines, NameFixUp,
    ::testing::Values(
        TFixUpCase{"NulToDotFirstNulOnly", NulToDot, "ABC\0XYZ\0\0\0"s, "ABC.XYZ\0\0\0"s},
        TFixUpCase{"NulToDotWithoutNul", NulToDot, "ABCDEFGH"s, "ABCDEFGH"s},
        TFixUpCase{"DotToNulFirstDotOnly", DotToNul, "A.B.XYZ\0"s, "A\0B.XYZ\0"s},
        TFixUpCase{"DotToNulWithoutDot", DotToNul, "ABCDEFGH"s, "ABCDEFGH"s},
        TFixUpCase{"TrimLongExtension", TrimAfterExtension, "A.BMPX\0\0"s, "A.BMP\0\0\0"s},
        TFixUpCase{"TrimKeepsThreeBytesAfterDot", TrimAfterExtension, "A.B\0QRST"s,
                   "A.B\0Q\0\0\0"s},
        TFixUpCase{"TrimWithoutDot", TrimAfterExtension, "ABC\0QRST"s, "ABC\0QRST"s},
        TFixUpCase{"TrimDotNearEnd", TrimAfterExtension, "ABCDEF.G"s, "ABCDEF.G"s}),
    [](const auto& Info) { return std::string(Info.param.Label); });

// The prefix is a 32-bit count of bytes. An empty text is therefore four zero bytes, and
// "46371,75" takes 4 + 8 = 12.
TEST(WriteLenString, WritesLengthThenBytesWithoutTerminator) {
    TMemoryStream Empty;
    WriteLenString(Empty, "");
    EXPECT_EQ(Empty.Size(), 4);
    EXPECT_EQ(TBytes(Empty.Memory(), Empty.Memory() + 4), TBytes(4, 0));

    TMemoryStream Text;
    WriteLenString(Text, "46371,75");
    TBytes Expected;
    PutInt32(Expected, 8);
    PutBytes(Expected, "46371,75");
    EXPECT_EQ(TBytes(Text.Memory(), Text.Memory() + Text.Size()), Expected);
}

// Both slash kinds are refused, although a backslash is an ordinary name character on Linux. "..."
// passes because just "." and ".." are special, and the \xe9 bytes show that a name need not be
// valid UTF-8.
TEST(IsPlainFileName, AcceptsOnlyNamesDirectlyInsideAFolder) {
    for (const char* Bad : {"", ".", "..", "../x", "/etc", "a/b", "a\\b", "\\"})
        EXPECT_FALSE(IsPlainFileName(Bad)) << Bad;
    for (const char* Good : {"a.txt", "...", ".hidden", "name with space", "\xe9t\xe9.pcx"})
        EXPECT_TRUE(IsPlainFileName(Good)) << Good;
}

class DeleteDirectoryTest : public ::testing::Test {
protected:
    TScratchFolder Scratch;
};

// Removing an item needs write permission on its folder, not on the item, so the 0555 folder is
// the harder case: deletion has to restore access there first. The trailing slash in the call
// matches the form in which workspace paths are held.
TEST_F(DeleteDirectoryTest, RemovesReadOnlyFilesAndProtectedSubfolders) {
    const std::string Root = Scratch / "ws";
    ASSERT_TRUE(ForceDirectories(Root + "/sub/deeper"));
    WriteFileBytes(Root + "/plain", BytesOf("x"));
    WriteFileBytes(Root + "/.hidden", BytesOf("x"));
    WriteFileBytes(Root + "/sub/deeper/readonly", BytesOf("x"));
    ::chmod((Root + "/sub/deeper/readonly").c_str(), 0444);
    ::chmod((Root + "/sub/deeper").c_str(), 0555); // a folder whose items cannot be removed
    EXPECT_TRUE(DeleteDirectory(Root + "/"));
    EXPECT_FALSE(PathExists(Root));
}

// Covers links inside the deleted folder and a link given as the folder itself. Following either
// would empty Outside, so the file kept there is read back at the end.
TEST_F(DeleteDirectoryTest, RemovesLinksButNeverWhatTheyPointTo) {
    const std::string Outside = Scratch / "outside";
    ASSERT_TRUE(ForceDirectories(Outside));
    WriteFileBytes(Outside + "/keep", BytesOf("precious"));
    const std::string Root = Scratch / "ws";
    ASSERT_TRUE(ForceDirectories(Root));
    ASSERT_EQ(::symlink(Outside.c_str(), (Root + "/link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink((Outside + "/keep").c_str(), (Root + "/link-to-file").c_str()), 0);
    const std::string LinkAsRoot = Scratch / "root-link";
    ASSERT_EQ(::symlink(Outside.c_str(), LinkAsRoot.c_str()), 0);

    EXPECT_TRUE(DeleteDirectory(Root));
    EXPECT_TRUE(DeleteDirectory(LinkAsRoot));

    EXPECT_FALSE(PathExists(Root));
    // Outside still exists here, so this holds only if the link itself is gone, whether or not
    // PathExists follows links.
    EXPECT_FALSE(PathExists(LinkAsRoot));
    EXPECT_EQ(ReadFileBytes(Outside + "/keep"), BytesOf("precious"));
}

// A folder that is already gone counts as deleted, and so does an empty path, so callers need not
// check first.
TEST_F(DeleteDirectoryTest, MissingFolderIsNoError) {
    EXPECT_TRUE(DeleteDirectory(Scratch / "missing"));
    EXPECT_TRUE(DeleteDirectory(""));
}

// A moment, the decimal separator in force and the text expected for the two.
struct TStampCase {
    TLocalDateTime Moment;
    std::string Separator;
    std::string Stamp;
};

class StampFormat : public ::testing::TestWithParam<TStampCase> {};

TEST_P(StampFormat, IsTheDaySerialInTheGeneralFormat) {
    const TStampCase& Case = GetParam();
    EXPECT_EQ(FloatToStrGeneral(DateTimeToSerial(Case.Moment), Case.Separator), Case.Stamp);
}

// The serial counts days from 1899-12-30, with the time of day as the fraction: 18:00 is 18 / 24 =
// 0.75. Whole days have neither fraction nor separator. The 12:34:56.789 case is 45296.789 s /
// 86400 = 0.52426839120..., cut to 15 significant digits in total, which leaves ten after the
// point.
INSTANTIATE_TEST_SUITE_P(
    Clock, StampFormat,
    ::testing::Values(TStampCase{{1899, 12, 30, 0, 0, 0, 0}, ".", "0"},
                      TStampCase{{1970, 1, 1, 0, 0, 0, 0}, ".", "25569"},
                      TStampCase{{2026, 12, 15, 18, 0, 0, 0}, ".", "46371.75"},
                      TStampCase{{2026, 12, 15, 18, 0, 0, 0}, ",", "46371,75"},
                      TStampCase{{2026, 12, 15, 0, 0, 0, 0}, ",", "46371"},
                      TStampCase{{2026, 12, 15, 12, 34, 56, 789}, ".", "46371.5242683912"},
                      TStampCase{{2000, 2, 29, 6, 0, 0, 0}, ".", "36585.25"}));

// A stamp with a point loses its fraction, since ".75" is taken for the extension, while one with
// a comma has no dot and gets ".inf" appended. In "a.b/c" the dot belongs to the folder, so it
// does not count.
TEST(ChangeFileExt, ReplacesFromTheLastDotOfTheNameOrAppends) {
    EXPECT_EQ(ChangeFileExt("46371.75", ".inf"), "46371.inf");
    EXPECT_EQ(ChangeFileExt("46371,75", ".inf"), "46371,75.inf");
    EXPECT_EQ(ChangeFileExt("46371", ".inf"), "46371.inf");
    EXPECT_EQ(ChangeFileExt("a.b/c", ".inf"), "a.b/c.inf");
}

// The parts of a path, as the workspace, the safe save and the program's own folder take them.
TEST(PathParts, FolderNameExtensionAndTrailingSlashes) {
    struct TCase {
        std::string Path, Folder, Name, Extension, WithSlash, WithoutSlash;
    };
    // A path ending in a slash has an empty name and is its own folder. ExcludeTrailingSlash takes
    // off one slash at most, so "//" becomes "/", and the root "/" stays whole instead of turning
    // into an empty path.
    for (const TCase& C : {
             TCase{"/opt/varnholt/bin/varnholt", "/opt/varnholt/bin/", "varnholt", "",
                   "/opt/varnholt/bin/varnholt/", "/opt/varnholt/bin/varnholt"},
             TCase{"Temp/session-1/", "Temp/session-1/", "", "", "Temp/session-1/",
                   "Temp/session-1"},
             TCase{"a.b/c", "a.b/", "c", "", "a.b/c/", "a.b/c"},
             TCase{"H3bitmap.lod", "", "H3bitmap.lod", "lod", "H3bitmap.lod/", "H3bitmap.lod"},
             TCase{"/", "/", "", "", "/", "/"},
             TCase{"//", "//", "", "", "//", "/"},
             TCase{"", "", "", "", "", ""},
         }) {
        EXPECT_EQ(ExtractFilePath(C.Path), C.Folder) << C.Path;
        EXPECT_EQ(ExtractFileName(C.Path), C.Name) << C.Path;
        EXPECT_EQ(ExtractExtensionWithoutDot(C.Path), C.Extension) << C.Path;
        EXPECT_EQ(IncludeTrailingSlash(C.Path), C.WithSlash) << C.Path;
        EXPECT_EQ(ExcludeTrailingSlash(C.Path), C.WithoutSlash) << C.Path;
    }
}

} // namespace
} // namespace varnholt::test
