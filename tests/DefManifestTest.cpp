// The manifest of exported frames (def.txt): written, read back, and refused with a
// message that names the file and the line.
#include "model/sprites/DefManifest.h"

#include <gtest/gtest.h>

namespace varnholt {
namespace {

// Tab and line end separate fields and lines, so in a name they are written as \x09 and \x0a, and
// the backslash is doubled. 0x7f is escaped as well, while 0xe9 passes as it is.
TEST(DefManifestTest, ReadsBackWhatItWrites) {
    const TDefManifest Manifest{
        0x47, 64, 32, {{3, "a\tb\\c\n\x7f\xe9", 2, "3_0.png"}, {0, "", 0, "0_0.png"}}};
    const std::string Text = DefManifestText(Manifest);
    EXPECT_EQ(Text, "type\t71\nsize\t64\t32\n"
                    "frame\t3\ta\\x09b\\\\c\\x0a\\x7f\xe9\t2\t3_0.png\n"
                    "frame\t0\t\t0\t0_0.png\n");
    const TDefManifest Read = ParseDefManifest(Text, "m");
    EXPECT_EQ(Read.Type, 0x47u);
    EXPECT_EQ(Read.Width, 64u);
    EXPECT_EQ(Read.Height, 32u);
    ASSERT_EQ(Read.Frames.size(), 2u);
    EXPECT_EQ(Read.Frames[0].Group, 3u);
    EXPECT_EQ(Read.Frames[0].Name, "a\tb\\c\n\x7f\xe9");
    EXPECT_EQ(Read.Frames[0].Encoding, 2u);
    EXPECT_EQ(Read.Frames[0].File, "3_0.png");
    // The empty name is an empty field between two tabs; it must not be skipped, or the later
    // fields would shift.
    EXPECT_EQ(Read.Frames[1].Name, "");
}

TEST(DefManifestTest, SkipsEmptyLinesAndCommentsAndTakesWindowsLineEnds) {
    // The size comes before the type here, so their order is free. The line "#frame" would be
    // refused for its fields if it were read, the last line has no line end, and \x4A is a J,
    // though a J needs no escape.
    const TDefManifest Read = ParseDefManifest(
        "# made by hand\r\n\r\nsize\t2\t3\r\n\n#frame\tx\ntype\t66\r\nframe\t1\tA\\x4A\t3\tf.bmp",
        "m");
    EXPECT_EQ(Read.Type, 66u);
    EXPECT_EQ(Read.Height, 3u);
    ASSERT_EQ(Read.Frames.size(), 1u);
    EXPECT_EQ(Read.Frames[0].Name, "AJ");
    EXPECT_EQ(Read.Frames[0].File, "f.bmp");
}

TEST(DefManifestTest, RefusesWhatItCannotRead) {
    const std::string Head = "type\t66\nsize\t8\t8\n";
    // Several cases sit one past a limit: 4294967296 is 2^32, 16385 follows the largest width
    // 16384, and "fourteen-bytes" has 14 bytes where 13 are allowed.
    const struct {
        std::string Text;
        const char* Message;
    } Cases[] = {
        {Head + "frmae\t0\tx\t0\tf.png\n", "\"d/def.txt\", line 3: unknown keyword \"frmae\"."},
        {"size\t8\t8\n", "\"d/def.txt\" gives no type line"},
        {"type\t66\n", "\"d/def.txt\" gives no size line"},
        {"", "gives no type line"},
        {Head + "frame\t0\tx\t4\tf.png\n",
         "line 3: the encoding \"4\" is not a number from 0 to 3."},
        {Head + "frame\t0\tx\t-1\tf.png\n", "line 3: the encoding \"-1\" is not a number"},
        {Head + "frame\t0\tx\t1\n", "line 3: \"frame\" takes 4 fields, not 3."},
        {Head + "frame\tg\tx\t1\tf.png\n", "line 3: the group \"g\" is not a number"},
        {Head + "frame\t4294967296\tx\t1\tf.png\n", "the group \"4294967296\" is not a number"},
        {Head + "frame\t0\tfourteen-bytes\t1\tf.png\n", "is longer than 13 bytes"},
        {Head + "frame\t0\ta\\q\t1\tf.png\n", "holds a backslash that is neither"},
        {"type\t66\nsize\t8\n", "line 2: \"size\" takes 2 fields, not 1."},
        {"type\t66\nsize\t16385\t8\n", "the width \"16385\" is not a number from 0 to 16384"},
        {"type\t0x42\nsize\t8\t8\n", "line 1: the type \"0x42\" is not a number"},
        {Head + "type\t66\n", "line 3: the type is given twice."},
        {Head + " frame\t0\tx\t1\tf.png\n", "unknown keyword \" frame\""},
    };
    for (const auto& Case : Cases) {
        try {
            // The name is passed with its quotes, as it goes into the messages unchanged.
            ParseDefManifest(Case.Text, "\"d/def.txt\"");
            ADD_FAILURE() << "accepted: " << Case.Text;
        } catch (const EDefBuildError& Error) {
            EXPECT_NE(std::string(Error.what()).find(Case.Message), std::string::npos)
                << Error.what();
        }
    }
}

} // namespace
} // namespace varnholt
