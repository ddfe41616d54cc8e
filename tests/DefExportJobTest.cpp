// A sprite's frames exported as a job: stopped by a cancel at its first, a middle or its
// last frame, or by an error half-way, it leaves the folder as it was (the files there
// before untouched, none of its own left, a folder it made gone again).
#include "DefWriter.h"
#include "PCXTestImages.h"
#include "StoppingJob.h"

#include "model/sprites/DefExport.h"
#include "model/sprites/DefFile.h"
#include "model/sprites/DefManifest.h"
#include "platform/Errors.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace varnholt::test {
namespace {

class DefExportJob : public ::testing::Test {
protected:
    void SetUp() override {
        TTestDef Source;
        Source.Width = 8;
        Source.Height = 6;
        Source.Palette = RampPalette();
        Source.Groups = {{0,
                          {{"a", 0, 4, 4, 0, 0, SamplePixels(4, 4, 1)},
                           {"b", 1, 8, 6, 0, 0, SamplePixels(8, 6, 2)}}},
                         {3,
                          {{"c", 0, 2, 2, 1, 1, SamplePixels(2, 2, 3)},
                           {"d", 2, 8, 1, 0, 5, SamplePixels(8, 1, 4)}}}};
        Def.LoadFromBytes(DefBytes(Source));
        std::filesystem::create_directories(Out);
        WriteFileBytes(Out + "0_0.bmp", BytesOf("there before"));
        WriteFileBytes(Out + "notes.txt", BytesOf("the user's"));
    }

    THMM3DefFile Def;
    TScratchFolder Scratch;
    const std::string Out = Scratch / "frames/";
};

TEST_F(DefExportJob, ACancelAtAnyFrameLeavesTheFolderAsItWas) {
    for (const int StopAt : {1, 2, 4}) {
        SCOPED_TRACE("cancelled at frame " + std::to_string(StopAt));
        const auto Before = FolderContents(Out);
        TStoppingJob Job(StopAt);
        EXPECT_THROW(ExportDefFrames(Def, Out, BitmapFrameFormat(), Job), EJobCancelled);
        EXPECT_EQ(Job.Steps, StopAt);
        EXPECT_EQ(FolderContents(Out), Before);
        // A folder the export made goes again, its parents made with it too.
        TStoppingJob Again(StopAt);
        EXPECT_THROW(ExportDefFrames(Def, Scratch / "new/deeper", PngFrameFormat(), Again),
                     EJobCancelled);
        EXPECT_FALSE(PathExists(Scratch / "new"));
    }
}

TEST_F(DefExportJob, AnUncancelledExportWritesEveryFrameAndTheManifest) {
    TStoppingJob Job(0);
    ExportDefFrames(Def, Out, BitmapFrameFormat(), Job);
    EXPECT_EQ(Job.Steps, 4);
    EXPECT_EQ(Job.Progress().Total, 4);
    EXPECT_EQ(FolderNames(Out),
              (std::vector<std::string>{"0_0.bmp", "0_1.bmp", "3_0.bmp", "3_1.bmp",
                                        kDefManifestName, "notes.txt"}));
    EXPECT_NE(ReadFileBytes(Out + "0_0.bmp"), BytesOf("there before"));
}

TEST_F(DefExportJob, AWriterFailingHalfWayLeavesTheFolderAsItWas) {
    const auto Before = FolderContents(Out);
    int Written = 0;
    TDefFrameFormat Failing = BitmapFrameFormat();
    Failing.Write = [&, Write = Failing.Write](const THMM3PCXImage& Image,
                                               const std::string& File) {
        if (++Written == 3)
            throw EWriteError("The disk is full.");
        Write(Image, File);
    };
    EXPECT_THROW(ExportDefFrames(Def, Out, Failing), EWriteError);
    EXPECT_EQ(FolderContents(Out), Before);
}

} // namespace
} // namespace varnholt::test
