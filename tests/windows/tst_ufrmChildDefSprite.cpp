// The sprite window: the groups and the frames of the chosen group, the frame drawn at its
// place on the canvas as the game shows it (checkerboard for transparency, translucent
// black for shadows), playing through the frame timer, zoom, the frame export against
// varnholt-cli def-export, damaged files; and the drawing of DEF frames it relies on.
#include "ChildProcess.h"
#include "DefWriter.h"
#include "Drawn.h"
#include "Find.h"
#include "Jobs.h"
#include "OwnedWindow.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "imaging/DefImage.h"
#include "model/images/PngWriter.h"
#include "model/sprites/DefFile.h"
#include "windows/files/ufrmChildDefSprite.h"
#include "windows/jobs/CommandJob.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

QString Q(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

// The palette of the fixtures: index i is (i, 255 - i, 3i mod 256), so that every index
// has a colour of its own, and the special ones have colours that must not show.
TPCXPalette FixturePalette() {
    TPCXPalette Palette{};
    for (int i = 0; i < 256; ++i)
        Palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                           static_cast<uint8_t>(3 * i % 256)};
    return Palette;
}

TTestDefFrame Frame(const std::string& Name, uint32_t Encoding, uint32_t W, uint32_t H,
                    int32_t Left, int32_t Top, TBytes Pixels) {
    return {Name, Encoding, W, H, Left, Top, std::move(Pixels)};
}

// A 40 x 20 canvas. Group 0 holds three frames: every special index and ordinary ones in
// encoding 1, one that hangs over the top left corner in encoding 2, one wider than 32
// pixels that runs past the right edge in encoding 3. Group 5 is empty, group 9 holds one
// raw frame that fills the canvas.
TTestDef FixtureDef() {
    TTestDef Def;
    Def.Width = 40;
    Def.Height = 20;
    Def.Palette = FixturePalette();
    const TBytes Specials = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 200, 255, //
                             4, 4, 4, 1, 1, 1, 0, 0, 0, 9, 9,   9};
    Def.Groups.push_back({0,
                          {Frame("first.pcx", 1, 12, 2, 3, 4, Specials),
                           Frame("corner.pcx", 2, 10, 6, -4, -3, SamplePixels(10, 6, 1)),
                           Frame("wide.pcx", 3, 45, 5, 20, 14, SamplePixels(45, 5, 2))}});
    Def.Groups.push_back({5, {}});
    Def.Groups.push_back({9, {Frame("full.pcx", 0, 40, 20, 0, 0, SamplePixels(40, 20, 3))}});
    return Def;
}

// What the game shows for Index at canvas pixel X, Y, worked out here on its own: the
// checkerboard of 8-pixel squares (white at the top left, then light grey) where nothing
// is drawn, black at a quarter or at half over it for a shadow's border or body.
QRgb Expected(const TPCXPalette& Palette, uint8_t Index, int X, int Y) {
    const int Backdrop = (X / 8 + Y / 8) % 2 == 0 ? 255 : 204;
    const auto Shade = [Backdrop](int Alpha) {
        const int V = Backdrop * (255 - Alpha) / 255;
        return qRgb(V, V, V);
    };
    switch (Index) {
    case 0:
    case 5:
        return Shade(0);
    case 1:
    case 7:
        return Shade(64);
    case 4:
    case 6:
        return Shade(128);
    default:
        const TPCXColor& C = Palette[Index];
        return qRgb(C.Red, C.Green, C.Blue);
    }
}

} // namespace

class TSpriteWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

    std::string WriteFile(const std::string& Name, const TBytes& Bytes) {
        return FFolder->Write(Name, Bytes);
    }

    static std::unique_ptr<TfrmChildDefSprite> NewWindow() {
        return OwnedWindow<TfrmChildDefSprite>();
    }

    std::unique_ptr<TfrmChildDefSprite> OpenFixture() {
        auto Window = NewWindow();
        Window->OpenFile(WriteFile("sprite.def", DefBytes(FixtureDef())));
        return Window;
    }

    static QStringList Texts(const QListWidget* List) {
        QStringList Result;
        for (int i = 0; i < List->count(); ++i)
            Result.append(List->item(i)->text());
        return Result;
    }

    // Waits until the window's job (Export frames) has ended.
    static void WaitForJob(const QWidget* Window) {
        const auto* Runner = Window->findChild<TJobRunner*>();
        QVERIFY(Runner != nullptr);
        QVERIFY(RunEventsUntil([&] { return !Runner->Busy(); }));
    }

    // The frame timer's tick, as its interval running out would give it.
    static void Tick(TfrmChildDefSprite& Window) {
        auto* Timer = Child<QTimer>(&Window, "tmrPlay");
        QVERIFY(QMetaObject::invokeMethod(Timer, "timeout"));
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() {
        FFolder.reset();
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // ---- the drawing of a frame -------------------------------------------------

    // Every palette index at both shades of the checkerboard, against the game's rules.
    void drawing() {
        const TPCXPalette Palette = FixturePalette();
        TBytes Indices;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 256; ++X)
                Indices.push_back(static_cast<uint8_t>(X));
        const QImage Image = DefIndicesImage(Indices, 256, 16, Palette);
        QCOMPARE(Image.size(), QSize(256, 16));
        for (int Y = 0; Y < 16; Y += 8)
            for (int X = 0; X < 256; ++X)
                QVERIFY2(Image.pixel(X, Y) == Expected(Palette, static_cast<uint8_t>(X), X, Y),
                         qPrintable(QStringLiteral("index %1 at row %2").arg(X).arg(Y)));
        // The checkerboard's squares, pinned: white at the top left, light grey beside and
        // below it.
        const QImage Empty = DefIndicesImage(TBytes(24 * 16, 0), 24, 16, Palette);
        QCOMPARE(Empty.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(Empty.pixel(7, 7), qRgb(255, 255, 255));
        QCOMPARE(Empty.pixel(8, 0), qRgb(204, 204, 204));
        QCOMPARE(Empty.pixel(0, 15), qRgb(204, 204, 204));
        QCOMPARE(Empty.pixel(15, 8), qRgb(255, 255, 255));
        QCOMPARE(Empty.pixel(16, 0), qRgb(255, 255, 255));
    }

    // ---- the controls ---------------------------------------------------------

    void newWindow() {
        const auto Window = NewWindow();
        QCOMPARE(Window->objectName(), QStringLiteral("frmChildDefSprite"));
        for (const char* Name :
             {"pnlTools", "sbtnPlay", "cbZoom", "sbtnExport", "cbFrameFormat", "sbtnReplaceFrame",
              "sbtnSave", "lbGroups", "lbFrames", "ScrollBox1", "imgFrame", "StatusBar1"})
            Child<QWidget>(Window, Name); // fails the test when missing
        QCOMPARE(Child<QPushButton>(Window, "sbtnPlay")->text(), QStringLiteral("Play"));
        QCOMPARE(Child<QPushButton>(Window, "sbtnExport")->text(),
                 QStringLiteral("Export frames..."));
        QCOMPARE(Child<QPushButton>(Window, "sbtnReplaceFrame")->text(),
                 QStringLiteral("Replace frame..."));
        QCOMPARE(Child<QPushButton>(Window, "sbtnSave")->text(), QStringLiteral("Save"));
        const auto* Format = Child<QComboBox>(Window, "cbFrameFormat");
        QCOMPARE(Format->count(), 2);
        QCOMPARE(Format->itemText(0), QStringLiteral("BMP"));
        QCOMPARE(Format->itemText(1), QStringLiteral("PNG"));
        QCOMPARE(Texts(Child<QListWidget>(Window, "lbGroups")), QStringList());
        QVERIFY(Window->FrameImage().isNull());
        // Nothing open: the buttons do nothing and ask nothing.
        TTestDialogs Dialogs;
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnExport"), Qt::LeftButton);
        WaitForJob(Window.get());
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnReplaceFrame"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnSave"), Qt::LeftButton);
        QCOMPARE(Dialogs.FolderRequests.size(), 0);
        QCOMPARE(Dialogs.OpenRequests.size(), 0);
        QVERIFY(!Window->isWindowModified());
        Tick(*Window);
        QCOMPARE(Dialogs.Errors.size(), 0);
    }

    // ---- groups, frames and the picture -------------------------------------------

    void groupsAndFrames() {
        const auto Window = OpenFixture();
        auto* Groups = Child<QListWidget>(Window, "lbGroups");
        auto* Frames = Child<QListWidget>(Window, "lbFrames");
        QCOMPARE(Texts(Groups),
                 QStringList({"Group 0 (3 frames)", "Group 5 (0 frames)", "Group 9 (1 frame)"}));
        QCOMPARE(Groups->currentRow(), 0);
        QCOMPARE(Texts(Frames), QStringList({"0  first.pcx", "1  corner.pcx", "2  wide.pcx"}));
        QCOMPARE(Frames->currentRow(), 0);
        QCOMPARE(Window->StatusText(),
                 QStringLiteral("Frame 0 of 3: 12x2 at 3, 4, encoding 1; canvas 40x20"));

        Groups->setCurrentRow(2);
        QCOMPARE(Texts(Frames), QStringList({"0  full.pcx"}));
        QCOMPARE(Frames->currentRow(), 0);
        QCOMPARE(Window->FrameImage().size(), QSize(40, 20));

        // An empty group: no frames, no picture, no status, no error.
        TTestDialogs Dialogs;
        Groups->setCurrentRow(1);
        QCOMPARE(Frames->count(), 0);
        QVERIFY(Window->FrameImage().isNull());
        QCOMPARE(Window->StatusText(), QString());
        QCOMPARE(Dialogs.Errors.size(), 0);
    }

    // Each frame drawn on the full canvas at its place, parts off the canvas dropped, pixel
    // by pixel as the game shows it.
    void picture_data() {
        QTest::addColumn<int>("Group");
        QTest::addColumn<int>("Index");
        QTest::newRow("every special index, encoding 1") << 0 << 0;
        QTest::newRow("over the top left corner, encoding 2") << 0 << 1;
        QTest::newRow("past the right edge, encoding 3") << 0 << 2;
        QTest::newRow("the whole canvas, raw") << 2 << 0;
    }

    void picture() {
        QFETCH(int, Group);
        QFETCH(int, Index);
        const TTestDef Def = FixtureDef();
        const auto Window = OpenFixture();
        Child<QListWidget>(Window, "lbGroups")->setCurrentRow(Group);
        Child<QListWidget>(Window, "lbFrames")->setCurrentRow(Index);
        const TTestDefFrame& Frame =
            Def.Groups[static_cast<size_t>(Group)].Frames[static_cast<size_t>(Index)];
        const TBytes Canvas = ReferenceCanvas(Def, Frame);
        const QImage& Shown = Window->FrameImage();
        QCOMPARE(Shown.size(), QSize(40, 20));
        QCOMPARE(Child<TSpriteView>(Window, "imgFrame")->size(), QSize(40, 20));
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 40; ++X)
                QVERIFY2(Shown.pixel(X, Y) ==
                             Expected(Def.Palette, Canvas[static_cast<size_t>(Y * 40 + X)], X, Y),
                         qPrintable(QStringLiteral("pixel %1, %2").arg(X).arg(Y)));
    }

    // The first frame's row of special indices, pinned pixel by pixel: it starts at 3, 4
    // on the white square; 8, 4 begins the grey one.
    void specialPixels() {
        const auto Window = OpenFixture();
        const QImage& Shown = Window->FrameImage();
        QCOMPARE(Shown.pixel(3, 4), qRgb(255, 255, 255));  // 0: transparent
        QCOMPARE(Shown.pixel(4, 4), qRgb(191, 191, 191));  // 1: shadow border over white
        QCOMPARE(Shown.pixel(7, 4), qRgb(127, 127, 127));  // 4: shadow body over white
        QCOMPARE(Shown.pixel(8, 4), qRgb(204, 204, 204));  // 5: selection outline, hidden
        QCOMPARE(Shown.pixel(9, 4), qRgb(101, 101, 101));  // 6: shadow body over grey
        QCOMPARE(Shown.pixel(10, 4), qRgb(152, 152, 152)); // 7: shadow border over grey
        QCOMPARE(Shown.pixel(12, 4), qRgb(9, 246, 27));    // 9: its palette colour
        QCOMPARE(Shown.pixel(2, 4), qRgb(255, 255, 255));  // left of the frame: nothing
    }

    // ---- playing ----------------------------------------------------------------------

    void play() {
        const auto Window = OpenFixture();
        auto* Play = Child<QPushButton>(Window, "sbtnPlay");
        auto* Timer = Child<QTimer>(Window, "tmrPlay");
        QVERIFY(!Timer->isActive());
        QTest::mouseClick(Play, Qt::LeftButton);
        QVERIFY(Timer->isActive());
        QVERIFY(Window->Playing());
        QCOMPARE(Timer->interval(), 100); // about ten frames a second
        QCOMPARE(Play->text(), QStringLiteral("Pause"));

        const TTestDef Def = FixtureDef();
        for (int Expected : {1, 2, 0, 1}) { // round the group and again
            Tick(*Window);
            QCOMPARE(Child<QListWidget>(Window, "lbFrames")->currentRow(), Expected);
            const TBytes Canvas =
                ReferenceCanvas(Def, Def.Groups[0].Frames[static_cast<size_t>(Expected)]);
            QCOMPARE(Window->FrameImage().pixel(0, 19),
                     ::Expected(Def.Palette, Canvas[19 * 40], 0, 19));
            QCOMPARE(Window->FrameImage().pixel(25, 15),
                     ::Expected(Def.Palette, Canvas[15 * 40 + 25], 25, 15));
        }

        QTest::mouseClick(Play, Qt::LeftButton);
        QVERIFY(!Timer->isActive());
        QCOMPARE(Play->text(), QStringLiteral("Play"));

        // A group of one frame stays on it; an empty one plays nothing, without an error.
        TTestDialogs Dialogs;
        QTest::mouseClick(Play, Qt::LeftButton);
        Child<QListWidget>(Window, "lbGroups")->setCurrentRow(2);
        Tick(*Window);
        QCOMPARE(Child<QListWidget>(Window, "lbFrames")->currentRow(), 0);
        Child<QListWidget>(Window, "lbGroups")->setCurrentRow(1);
        Tick(*Window);
        QCOMPARE(Child<QListWidget>(Window, "lbFrames")->count(), 0);
        QCOMPARE(Dialogs.Errors.size(), 0);
    }

    // ---- zoom ----------------------------------------------------------------------------

    void zoom_data() {
        QTest::addColumn<int>("Zoom");
        for (int Zoom = 1; Zoom <= 4; ++Zoom)
            QTest::addRow("%dx", Zoom) << Zoom;
    }

    // The view grows Zoom times, and each canvas pixel becomes a Zoom x Zoom square of its
    // own colour (no smoothing).
    void zoom() {
        QFETCH(int, Zoom);
        const auto Window = OpenFixture();
        auto* Box = Child<QComboBox>(Window, "cbZoom");
        QCOMPARE(Box->count(), 4);
        QCOMPARE(Box->itemText(Zoom - 1), QStringLiteral("%1x").arg(Zoom));
        Box->setCurrentIndex(Zoom - 1);
        QCOMPARE(Child<TSpriteView>(Window, "imgFrame")->size(), QSize(40, 20) * Zoom);
        const QImage Drawn = Child<TSpriteView>(Window, "imgFrame")->grab().toImage();
        const QImage& Frame = Window->FrameImage();
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 40; ++X)
                for (const QPoint Corner : {QPoint(0, 0), QPoint(Zoom - 1, Zoom - 1)})
                    QVERIFY2(DrawnPixel(Drawn, QPoint(X, Y) * Zoom + Corner) == Frame.pixel(X, Y),
                             qPrintable(QStringLiteral("pixel %1, %2").arg(X).arg(Y)));
        // Another frame keeps the zoom.
        Child<QListWidget>(Window, "lbFrames")->setCurrentRow(2);
        QCOMPARE(Child<TSpriteView>(Window, "imgFrame")->size(), QSize(40, 20) * Zoom);
    }

    // ---- export ----------------------------------------------------------------------------

    // The same files, byte for byte, as varnholt-cli def-export writes, in the chosen
    // folder; the dialog opens in the DEF's folder.
    void exportFrames_data() {
        QTest::addColumn<QString>("Format");
        QTest::newRow("BMP") << QStringLiteral("BMP");
        QTest::newRow("PNG") << QStringLiteral("PNG");
    }

    // The frames and the manifest, as varnholt-cli def-export writes them.
    void exportFrames() {
        QFETCH(QString, Format);
        TTestDialogs Dialogs;
        const auto Window = OpenFixture();
        Child<QComboBox>(Window, "cbFrameFormat")->setCurrentText(Format);
        const std::string Chosen = *FFolder / "chosen";
        QVERIFY(QDir().mkpath(Q(Chosen)));
        Dialogs.FolderAnswers.append(Q(Chosen));
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnExport"), Qt::LeftButton);
        WaitForJob(Window.get());
        QCOMPARE(Dialogs.Errors.size(), 0);
        QCOMPARE(Dialogs.FolderRequests.size(), 1);
        QCOMPARE(Dialogs.FolderRequests[0].InitialDir, Q(FFolder->Path()));
        // The window says that it is done, and where the frames went.
        QCOMPARE(Child<QStatusBar>(Window, "StatusBar1")->currentMessage(),
                 QStringLiteral("Exported 4 frames to %1").arg(Q(Chosen)));

        std::vector<std::string> Args = {"def-export", *FFolder / "sprite.def", *FFolder / "cli"};
        if (Format == QStringLiteral("PNG"))
            Args.push_back("--png");
        const TChildEnd End = RunProgram(VARNHOLT_CLI, Args);
        QCOMPARE(End.Exit, 0);
        const QStringList Names = QDir(Q(*FFolder / "cli")).entryList(QDir::Files, QDir::Name);
        const QString Ext = Format.toLower();
        QCOMPARE(Names,
                 QStringList({"0_0." + Ext, "0_1." + Ext, "0_2." + Ext, "9_0." + Ext, "def.txt"}));
        QCOMPARE(QDir(Q(Chosen)).entryList(QDir::Files, QDir::Name), Names);
        for (const QString& Name : Names)
            QVERIFY2(ReadFileBytes(Chosen + "/" + Name.toStdString()) ==
                         ReadFileBytes(*FFolder / "cli/" + Name.toStdString()),
                     qPrintable(Name));

        // The next export starts in the folder chosen last; cancelling writes nothing.
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnExport"), Qt::LeftButton);
        WaitForJob(Window.get());
        QCOMPARE(Dialogs.FolderRequests.size(), 2);
        QCOMPARE(Dialogs.FolderRequests[1].InitialDir, Q(Chosen));
        QCOMPARE(Dialogs.Errors.size(), 0);
    }

    // ---- replacing a frame and saving -------------------------------------------

    // A PNG of the canvas's size takes the shown frame's place at once, cropped, with the
    // frame's name and encoding; Save writes the sprite to its file.
    void replaceFrame() {
        TTestDialogs Dialogs;
        const auto Window = OpenFixture();
        auto* Frames = Child<QListWidget>(Window, "lbFrames");
        Frames->setCurrentRow(2); // "wide.pcx", encoding 3
        TBytes Canvas(40 * 20, 0);
        for (int i = 0; i < 40; ++i)
            Canvas[static_cast<size_t>(5 * 40 + i)] = static_cast<uint8_t>(200 + i % 50);
        Canvas[19 * 40 + 39] = 255;
        const std::string Png = *FFolder / "new frame.png";
        SaveIndexedPngFile(Png, 40, 20, Canvas.data(), FixturePalette());
        Dialogs.OpenAnswers.append(Q(Png));
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnReplaceFrame"), Qt::LeftButton);
        QCOMPARE(Dialogs.Errors.size(), 0);
        QCOMPARE(Dialogs.OpenRequests.size(), 1);
        QVERIFY(Dialogs.OpenRequests[0].Filter.contains(QStringLiteral("*.png")));
        QVERIFY(Dialogs.OpenRequests[0].Filter.contains(QStringLiteral("*.bmp")));
        QCOMPARE(Window->FrameImage(), DefIndicesImage(Canvas, 40, 20, FixturePalette()));
        QCOMPARE(Frames->currentRow(), 2);
        QVERIFY(Window->StatusText().contains(QStringLiteral("40x15 at 0, 5, encoding 3")));
        QVERIFY(Window->isWindowModified());
        // Nothing reached the file before Save.
        QCOMPARE(ReadFileBytes(*FFolder / "sprite.def"), DefBytes(FixtureDef()));

        QTest::mouseClick(Child<QPushButton>(Window, "sbtnSave"), Qt::LeftButton);
        QCOMPARE(Dialogs.Errors.size(), 0);
        QVERIFY(!Window->isWindowModified());
        THMM3DefFile Saved;
        Saved.LoadFromFile(*FFolder / "sprite.def");
        const TDefFrame& Wide = Saved.Groups[0].Frames[2];
        QCOMPARE(Wide.Name, std::string("wide.pcx"));
        QCOMPARE(Wide.Encoding, 3u);
        QCOMPARE(Saved.DrawFrame(Wide), Canvas);
        QCOMPARE(Saved.DrawFrame(Saved.Groups[0].Frames[0]),
                 ReferenceCanvas(FixtureDef(), FixtureDef().Groups[0].Frames[0]));
    }

    // A picture of another size, or with a colour the palette lacks, is refused with a
    // message naming the file; the sprite stays as it was.
    void replaceFrameRefused() {
        TTestDialogs Dialogs;
        const auto Window = OpenFixture();
        const QImage Before = Window->FrameImage();
        const std::string Small = *FFolder / "small.png";
        const TBytes Dot = {7};
        SaveIndexedPngFile(Small, 1, 1, Dot.data(), FixturePalette());
        TBytes Rgb(40 * 20 * 3, 0);
        Rgb[0] = 1; // (1, 0, 0) is no colour of the palette
        const std::string Odd = *FFolder / "odd.png";
        SaveRgbPngFile(Odd, 40, 20, Rgb.data());
        for (const auto& [File, Text] : {std::pair{Small, QStringLiteral("is 1x1 pixels")},
                                         {Odd, QStringLiteral("at pixel (0, 0)")}}) {
            Dialogs.OpenAnswers.append(Q(File));
            QTest::mouseClick(Child<QPushButton>(Window, "sbtnReplaceFrame"), Qt::LeftButton);
            QCOMPARE(Dialogs.Errors.size() > 0, true);
            QVERIFY2(Dialogs.Errors.back().Text.contains(Text) &&
                         Dialogs.Errors.back().Text.contains(Q(File)),
                     qPrintable(Dialogs.Errors.back().Text));
            QCOMPARE(Window->FrameImage(), Before);
            QVERIFY(!Window->isWindowModified());
        }
    }

    // Closing with unsaved changes asks, as the other windows do: Cancel keeps the window
    // and its change, Save writes the file before the window goes.
    void closeAsksAboutChanges() {
        TTestDialogs Dialogs;
        auto Window = OpenFixture();
        const std::string Png = *FFolder / "blank.png";
        const TBytes Blank(40 * 20, 0);
        SaveIndexedPngFile(Png, 40, 20, Blank.data(), FixturePalette());
        Dialogs.OpenAnswers.append(Q(Png));
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnReplaceFrame"), Qt::LeftButton);
        QVERIFY(Window->isWindowModified());
        QVERIFY(!Window->CloseQuery()); // an empty queue cancels
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 1);
        QVERIFY(Window->isWindowModified());
        Dialogs.SaveChoices.append(TSaveChoice::scSave);
        QVERIFY(Window->CloseQuery());
        THMM3DefFile Saved;
        Saved.LoadFromFile(*FFolder / "sprite.def");
        QCOMPARE(Saved.Groups[0].Frames[0].Width, 0u); // index 0 alone: stored as 0 x 0
        QVERIFY(Window->CloseQuery());                 // nothing left to ask about
        QCOMPARE(Dialogs.SaveChangesRequests.size(), 2);
    }

    // A cancel at the first, a middle or the last frame leaves the chosen folder as it
    // was (a file of a frame's name there keeps its content) and removes a folder the
    // export made; the status bar does not say that frames went there.
    void exportCancelled_data() {
        QTest::addColumn<int>("Step");
        QTest::addColumn<bool>("Made"); // the export makes the folder
        for (const bool Made : {false, true})
            for (const auto& [Where, Step] :
                 {std::pair{"start", 1}, std::pair{"middle", 2}, std::pair{"end", 4}})
                QTest::addRow("%s, %s", Where, Made ? "new folder" : "folder there")
                    << Step << Made;
    }
    void exportCancelled() {
        QFETCH(int, Step);
        QFETCH(bool, Made);
        TTestDialogs Dialogs;
        const auto Window = OpenFixture();
        const std::string Chosen = *FFolder / "chosen";
        if (!Made) {
            QVERIFY(QDir().mkpath(Q(Chosen)));
            WriteFile("chosen/0_0.bmp", BytesOf("mine"));
        }
        const auto Before = FolderContents(FFolder->Path());
        int Steps = 0;
        TJobRunner* Runner = Window->findChild<TJobRunner*>();
        Runner->OnStep = [&](TJob& Job, const TJobProgress& Now) {
            ++Steps;
            if (Now.Index == Step)
                Job.Cancel();
        };
        Dialogs.FolderAnswers.append(Q(Chosen + (Made ? "/deeper" : "")));
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnExport"), Qt::LeftButton);
        WaitForJob(Window.get());
        Runner->OnStep = nullptr;
        QCOMPARE(Steps, Step);
        QCOMPARE(Dialogs.Errors.size(), 0);
        QVERIFY(!Child<QStatusBar>(Window, "StatusBar1")->currentMessage().startsWith("Exported"));
        QCOMPARE(FolderContents(FFolder->Path()), Before);
        QCOMPARE(PathExists(Chosen), !Made);
    }

    // A folder that cannot be made shows the error and writes nothing.
    void exportError() {
        TTestDialogs Dialogs;
        const auto Window = OpenFixture();
        const std::string File = WriteFile("plain-file", {1, 2, 3});
        Dialogs.FolderAnswers.append(Q(File + "/frames"));
        QTest::mouseClick(Child<QPushButton>(Window, "sbtnExport"), Qt::LeftButton);
        WaitForJob(Window.get());
        QCOMPARE(Dialogs.Errors.size(), 1);
        QVERIFY2(Dialogs.Errors[0].Text.contains(Q(File + "/frames")),
                 qPrintable(Dialogs.Errors[0].Text));
        QCOMPARE(Dialogs.Errors[0].Parent.data(), Window.get());
        QCOMPARE(ReadFileBytes(File), TBytes({1, 2, 3}));
    }

    // ---- damaged files -------------------------------------------------------------------

    void damaged_data() {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<QString>("Message");
        const auto Data = [](const TBytes& B) {
            return QByteArray(reinterpret_cast<const char*>(B.data()), static_cast<int>(B.size()));
        };
        const TTestDef Def = FixtureDef();
        TBytes Bytes = DefBytes(Def);
        TBytes Short(Bytes.begin(), Bytes.begin() + 100);
        TBytes Encoding = Bytes;
        SetWord(Encoding, DefFrameOffset(Def, 0, 1) + 4, 9);
        TBytes Groups = Bytes;
        SetWord(Groups, 12, 1000);
        QTest::newRow("too short") << Data(Short) << "are fewer than the 784 of the header";
        QTest::newRow("unknown encoding") << Data(Encoding) << "unknown encoding 9";
        QTest::newRow("groups beyond the file") << Data(Groups) << "groups cannot fit";
    }

    // The error reaches the caller with the file's name and what is wrong; a window that
    // showed a sprite goes on showing it.
    void damaged() {
        QFETCH(QByteArray, Content);
        QFETCH(QString, Message);
        const auto Window = OpenFixture();
        Child<QListWidget>(Window, "lbGroups")->setCurrentRow(2);
        const QImage Before = Window->FrameImage();
        const std::string Path = WriteFile("damaged.def", TBytes(Content.begin(), Content.end()));
        try {
            Window->OpenFile(Path);
            QFAIL("a damaged file opened");
        } catch (const EDefError& Error) {
            const QString Text = QString::fromStdString(Error.what());
            QVERIFY2(Text.contains(Q(Path)) && Text.contains(Message), qPrintable(Text));
        }
        QCOMPARE(Window->FileName(), *FFolder / "sprite.def");
        QCOMPARE(Child<QListWidget>(Window, "lbGroups")->count(), 3);
        QCOMPARE(Window->FrameImage(), Before);
    }

    // Opened in an MDI area: a window joins it only once its file has loaded.
    void openInArea() {
        QMdiArea Area;
        TTestDialogs Dialogs;
        const std::string Good = WriteFile("good.def", DefBytes(FixtureDef()));
        auto* Window = TfrmChildDefSprite::Open(&Area, Good, QStringLiteral("good.def"));
        QCOMPARE(Area.subWindowList().size(), 1);
        QCOMPARE(Area.subWindowList()[0]->widget(), Window);
        QCOMPARE(Window->windowTitle(), QStringLiteral("good.def"));
        QCOMPARE(Child<QListWidget>(Window, "lbGroups")->count(), 3);
        // The sub-window opens at the designed size, where the frame's line fits whole.
        Area.resize(1200, 900);
        Area.show();
        const auto* Status = Child<QStatusBar>(Window, "StatusBar1");
        QVERIFY(!Status->currentMessage().isEmpty());
        QVERIFY(QFontMetrics(Status->font()).horizontalAdvance(Status->currentMessage()) <
                Status->width());

        const std::string Bad = WriteFile("bad.def", {1, 2, 3});
        QVERIFY_THROWS_EXCEPTION(EDefError,
                                 TfrmChildDefSprite::Open(&Area, Bad, QStringLiteral("bad.def")));
        QCOMPARE(Area.subWindowList().size(), 1);
    }
};

QTEST_MAIN(TSpriteWindowTest)
#include "tst_ufrmChildDefSprite.moc"
