// The archive browser's picture commands: "Extract as images..." writes PCX entries as PNG
// and DEF entries as folders of PNG frames with their manifest; "Import image..." brings
// PNG and BMP files in as the PCX entries of their base names and sprite folders as DEF
// entries, asking about names that are taken as adding files does.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "DefWriter.h"
#include "Jobs.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "../PCXTestImages.h"
#include "imaging/PngFile.h"
#include "model/archives/DataFile.h"
#include "model/sprites/DefExport.h"
#include "model/sprites/DefFile.h"
#include "windows/browser/ufrmChildWindowFiles.h"

#include <QAction>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

// Looks the action up by its object name among all descendants of the browser. A name that matches
// nothing ends the test program through qFatal, so the result is never null and callers use it
// without a check.
QAction* ActionOf(const QObject* Browser, const char* Name) {
    auto* Action = Browser->findChild<QAction*>(QLatin1String(Name));
    if (Action == nullptr)
        qFatal("no action %s", Name);
    return Action;
}

// One group, numbered 2, with two frames on a 6 x 4 canvas. Frame "a" is 3 x 2 pixels placed at 1,
// 1 and so leaves a border, while "b" fills the canvas; the two also use different encodings, 1
// and 3. The group number shows up again in the exported names 2_0.png and 2_1.png.
TTestDef Sprite() {
    TTestDef Def;
    Def.Width = 6;
    Def.Height = 4;
    Def.Palette = RampPalette();
    Def.Groups = {{2,
                   {{"a", 1, 3, 2, 1, 1, {9, 9, 255, 7, 0, 8}},
                    {"b", 3, 6, 4, 0, 0, SamplePixels(6, 4, 1)}}}};
    return Def;
}

// Six indices for the 3 x 2 picture hero01.pcx, with both ends of the range, 0 and 255, among
// them.
const TBytes kHeroIndices = {0, 1, 2, 3, 250, 255};

// hero01.pcx (8-bit), icon.PCX (24-bit), walk.def and notes.txt.
TBytes Archive() {
    // The order here is the row order in the browser: the tests select row 0 to get hero01.pcx,
    // and imported entries are expected after notes.txt.
    return BuildLod({{"hero01.pcx", PCX8(3, 2, kHeroIndices, RampPalette())},
                     {"icon.PCX", PCX24(2, 1, {{1, 2, 3}, {200, 100, 50}})},
                     {"walk.def", DefBytes(Sprite()), true},
                     {"notes.txt", BytesOf("hello")}});
}

} // namespace

// Each test queues its dialog answers first, then triggers the action and waits for the browser's
// job, since files and rows are complete only when that job has ended.
class TImageCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    // A QPointer turns null when its window is destroyed elsewhere, so cleanup cannot delete a
    // window twice.
    std::vector<QPointer<QWidget>> FWindows;

    // Needs the scratch folder that init makes. The window is entered in FWindows, which leaves
    // its deletion to cleanup.
    TfrmMDIChildFiles* LoadedBrowser() { return LoadedLodBrowser(*FFolder, FWindows, Archive()); }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() {
        // The windows go first, while the scratch folder their archive was loaded from still
        // exists.
        for (const QPointer<QWidget>& Window : FWindows)
            delete Window.data();
        FWindows.clear();
        FFolder.reset();
    }

    void offered() {
        TfrmMDIChildFiles* Browser = LoadedBrowser();
        QCOMPARE(ActionOf(Browser, "ExtractAsImages1")->text(),
                 QStringLiteral("Extract as images..."));
        QCOMPARE(ActionOf(Browser, "ImportImage1")->text(), QStringLiteral("Import image..."));
        // Importing needs no selection, unlike extracting, which becomes available only once a row
        // is selected.
        QVERIFY(ActionOf(Browser, "ImportImage1")->isEnabled());
        QVERIFY(!ActionOf(Browser, "ExtractAsImages1")->isEnabled()); // nothing selected
        SelectRow(Browser, 0);
        QVERIFY(ActionOf(Browser, "ExtractAsImages1")->isEnabled());
    }

    void extractAsImages() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser();
        // All four entries are selected, notes.txt included, so one run covers three written
        // pictures and one refusal.
        EntryList(Browser)->selectAll();
        const std::string Folder = *FFolder / "out";
        mkdir(Folder.c_str(), 0777);
        Answers.FolderAnswers.append(QString::fromStdString(Folder));
        ActionOf(Browser, "ExtractAsImages1")->trigger();
        WaitForJob(Browser);

        QCOMPARE(FolderNames(Folder), (std::vector<std::string>{"hero01.png", "icon.png", "walk"}));
        const TPngPicture Hero = LoadPngFile(Folder + "/hero01.png");
        QVERIFY(Hero.Indexed);
        // Indices and palette are compared separately from the look of the picture: a conversion
        // to RGB would keep the colours but lose the index values.
        QCOMPARE(Hero.Indices, kHeroIndices);
        QCOMPARE(Hero.Palette, RampPalette());
        const TPngPicture Icon = LoadPngFile(Folder + "/icon.png");
        QVERIFY(!Icon.Indexed);
        QCOMPARE(Icon.Rgb, (TBytes{1, 2, 3, 200, 100, 50}));
        // Frames are named by group number and position within the group, not by the frame names
        // "a" and "b".
        QCOMPARE(FolderNames(Folder + "/walk"),
                 (std::vector<std::string>{"2_0.png", "2_1.png", "def.txt"}));
        // The entry of no picture kind is named in the message; the others were written.
        QCOMPARE(Answers.ErrorTexts().size(), 1);
        QVERIFY2(Answers.ErrorTexts()[0].contains(QStringLiteral("notes.txt")),
                 qPrintable(Answers.ErrorTexts()[0]));

        // Again: each name asks; Skip keeps the old picture, Cancel stops.
        WriteFileBytes(Folder + "/hero01.png", BytesOf("mine"));
        // Only hero01.pcx is selected now, so one name is taken and one question is expected. The
        // first run wrote into an empty folder and asked nothing.
        SelectRow(Browser, 0);
        Answers.FolderAnswers.append(QString::fromStdString(Folder));
        Answers.ClashChoices = {TClashChoice::ccSkip};
        ActionOf(Browser, "ExtractAsImages1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Answers.ClashRequests.size(), 1);
        QCOMPARE(ReadFileBytes(Folder + "/hero01.png"), BytesOf("mine"));
    }

    void importImages() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser();
        const std::string In = *FFolder / "in/";
        mkdir(In.c_str(), 0777);
        // HERO01.png replaces hero01.pcx (after the question); new.bmp, 24-bit, is added.
        const TBytes Indices = {5, 6, 7, 8, 9, 10};
        // The capital letters test that a name counts as taken whatever its case: HERO01.png must
        // meet the entry hero01.pcx.
        SaveIndexedPngFile(In + "HERO01.png", 3, 2, Indices.data(), RampPalette());
        THMM3PCXImage True;
        LoadImage(True, PCX24(1, 1, {{9, 8, 7}}));
        WriteFileBytes(In + "new.bmp", BitmapBytes(True));
        // A sprite folder, chosen by its manifest, becomes walk2.def.
        THMM3DefFile Def;
        // Holds the same sprite as walk.def and stays loaded, as the reference for the frame
        // comparison at the end.
        Def.LoadFromBytes(DefBytes(Sprite()));
        ExportDefFrames(Def, In + "walk2", PngFrameFormat());
        Answers.OpenFilesAnswers.append({QString::fromStdString(In + "HERO01.png"),
                                         QString::fromStdString(In + "new.bmp"),
                                         QString::fromStdString(In + "walk2/def.txt")});
        // One answer is enough: new.pcx and walk2.def are free names, so only HERO01.png leads to
        // a question.
        Answers.ClashChoices = {TClashChoice::ccReplace};
        ActionOf(Browser, "ImportImage1")->trigger();
        WaitForJob(Browser);

        QVERIFY2(Answers.ErrorTexts().isEmpty(), qPrintable(Answers.ErrorTexts().join('\n')));
        QCOMPARE(Answers.ClashRequests.size(), 1);
        QVERIFY(Answers.ClashRequests[0].Text.contains(QStringLiteral("hero01.pcx")));
        // The question names the user's picture, not the image converted from it.
        QVERIFY2(Answers.ClashRequests[0].Text.contains(QString::fromStdString(In + "HERO01.png")),
                 qPrintable(Answers.ClashRequests[0].Text));
        // The replaced entry keeps its row and its spelling; the new ones follow at the end in the
        // order the files were chosen.
        QCOMPARE(RowTexts(Browser), (QStringList{"hero01.pcx", "icon.PCX", "walk.def", "notes.txt",
                                                 "new.pcx", "walk2.def"}));
        // The imported entries are read back from the archive's work folder, as the archive itself
        // is not saved in this test.
        const std::string Work = Browser->Archive()->WorkPath();
        THMM3PCXImage Hero;
        Hero.LoadFromFile(Work + "hero01.pcx");
        QCOMPARE(Hero.PixelFormat, pcx8bit);
        QCOMPARE(TBytes(Hero.Pixels, Hero.Pixels + 6), Indices);
        THMM3PCXImage New;
        New.LoadFromFile(Work + "new.pcx");
        QCOMPARE(New.PixelFormat, pcx24bit);
        THMM3DefFile Built;
        Built.LoadFromFile(Work + "walk2.def");
        QCOMPARE(Built.Groups.size(), size_t{1});
        // Frames are compared as drawn on the canvas, so position and size count as well as the
        // pixels.
        QCOMPARE(Built.DrawFrame(Built.Groups[0].Frames[1]),
                 Def.DrawFrame(Def.Groups[0].Frames[1]));
    }
};

QTEST_MAIN(TImageCommandsTest)
#include "tst_ImageCommands.moc"
