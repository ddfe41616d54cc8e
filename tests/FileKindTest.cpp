// The table of file kinds: which kind a name denotes, for the Open command and for an
// archive's entries, the Open dialog's filter built from it, and the commands it names.
#include "model/FileKind.h"
#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace varnholt;

namespace {

struct TNameCase {
    const char* Name;
    TFileKind AsFile;  // handed to the Open command
    TFileKind AsEntry; // an entry of an archive
};

const TNameCase NameCases[] = {
    {"/games/h3/HISCORE.DAT", TFileKind::fkHiScore, TFileKind::fkHiScore},
    {"hiscore.dat", TFileKind::fkHiScore, TFileKind::fkHiScore},
    {"HiScore.DAT", TFileKind::fkHiScore, TFileKind::fkHiScore},
    {"hiscore.dat.bak", TFileKind::fkNone, TFileKind::fkNone},
    {"my_hiscore.dat", TFileKind::fkNone, TFileKind::fkNone},
    {"/a/Face.PcX", TFileKind::fkPCXImage, TFileKind::fkPCXImage},
    {"hiscore.dat.pcx", TFileKind::fkPCXImage, TFileKind::fkPCXImage},
    {"A.B.PCX", TFileKind::fkPCXImage, TFileKind::fkPCXImage},
    {"Heroes3.snd", TFileKind::fkSound, TFileKind::fkNone},
    {"VIDEO.VID", TFileKind::fkVideo, TFileKind::fkNone},
    {"/x.pcx/Sprites.LOD", TFileKind::fkData, TFileKind::fkNone},
    {"readme.txt", TFileKind::fkText, TFileKind::fkText},
    {"AVWATTAK.DEF", TFileKind::fkSprite, TFileKind::fkSprite},
    {"ogre.wav", TFileKind::fkNone, TFileKind::fkWave},
    {"Map.PNG", TFileKind::fkPicture, TFileKind::fkNone},
    {"shot.bmp", TFileKind::fkPicture, TFileKind::fkNone},
    {"README", TFileKind::fkNone, TFileKind::fkNone},
    {"X.", TFileKind::fkNone, TFileKind::fkNone},
    {"pcx", TFileKind::fkNone, TFileKind::fkNone},
    {"x.pcx.bak", TFileKind::fkNone, TFileKind::fkNone},
};

TEST(FileKind, NamesDenoteTheirKindAsFileAndAsEntry) {
    for (const TNameCase& Case : NameCases) {
        EXPECT_EQ(FileKindOf(Case.Name), Case.AsFile) << Case.Name;
        EXPECT_EQ(EntryKindOf(Case.Name), Case.AsEntry) << Case.Name;
    }
}

TEST(FileKind, EveryRowIsFoundByItsOwnPatterns) {
    for (const TFileKindRow& Row : FileKinds()) {
        const std::string Pattern = Row.Patterns;
        const std::string Name = Pattern.starts_with("*.") ? "some." + Pattern.substr(2) : Pattern;
        if (Row.Places & kpFile) {
            EXPECT_EQ(FileKindOf(Name), Row.Kind) << Row.Name;
        }
        if (Row.Places & kpEntry) {
            EXPECT_EQ(EntryKindOf(Name), Row.Kind) << Row.Name;
        }
        EXPECT_EQ(&FileKindRow(Row.Kind), &Row) << Row.Name;
    }
    EXPECT_EQ(FileKindRow(TFileKind::fkNone).Kind, TFileKind::fkNone);
}

TEST(FileKind, ArchiveKindsCreateTheirArchiveClass) {
    EXPECT_NE(dynamic_cast<THMM3SoundFile*>(ArchiveClassOf(TFileKind::fkSound)().get()), nullptr);
    EXPECT_NE(dynamic_cast<THMM3VideoFile*>(ArchiveClassOf(TFileKind::fkVideo)().get()), nullptr);
    EXPECT_NE(dynamic_cast<THMM3DataFile*>(ArchiveClassOf(TFileKind::fkData)().get()), nullptr);
    for (TFileKind Kind :
         {TFileKind::fkNone, TFileKind::fkHiScore, TFileKind::fkPCXImage, TFileKind::fkText,
          TFileKind::fkSprite, TFileKind::fkWave, TFileKind::fkPicture})
        EXPECT_EQ(ArchiveClassOf(Kind), nullptr) << FileKindRow(Kind).Name;
}

TEST(FileKind, OpenFilterGroupsTheKindsInFilterOrder) {
    EXPECT_EQ(OpenDialogFilterText(),
              "Data (*.lod;*.snd;*.vid)|*.lod;*.snd;*.vid|Graphics "
              "(*.pcx;*.def;*.png;*.bmp)|*.pcx;*.def;*.png;*.bmp|Text (*.txt)|*.txt|HiScore "
              "(hiscore.dat)|hiscore.dat|All "
              "supported|*.lod;*.snd;*.vid;*.pcx;*.def;*.png;*.bmp;*.txt;hiscore.dat;|All files "
              "(*.*)|*.*");
}

// Each command the table names is one the command line knows, and its help names the kind.
TEST(FileKind, TheCommandLineKnowsEveryCommandOfTheTable) {
    for (const TFileKindRow& Row : FileKinds()) {
        std::istringstream Commands(Row.Commands);
        std::string Command;
        while (Commands >> Command) {
            const test::TChildEnd Help = test::RunProgram(VARNHOLT_CLI, {"help", Command});
            EXPECT_EQ(Help.Exit, 0) << Command;
            EXPECT_NE(Help.Out.find(std::string(Row.Name) + " (" + Row.Patterns + ")"),
                      std::string::npos)
                << Command << ": " << Help.Out;
        }
    }
}

} // namespace
