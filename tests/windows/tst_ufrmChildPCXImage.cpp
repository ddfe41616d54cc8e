// The image window: its controls, opening good and bad PCX files, fitting the window to
// the image, the zoom and its memory, the status texts, "Change pixel format", "Save", the
// BMP export and import (with the depth rule of the import), the PNG export and import,
// dialog folders, errors and closing.
#include "Bands.h"
#include "BmpTestImages.h"
#include "Drawn.h"
#include "Find.h"
#include "OwnedWindow.h"
#include "PCXTestImages.h"
#include "PngTestImages.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TextFit.h"

#include "imaging/Bitmap.h"
#include "imaging/PngFile.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "windows/files/ufrmChildPCXImage.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/Settings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

// Decodes with QFile's own file name rules, the reverse of the QFile::encodeName call in
// saveAsBitmap(), so a path made by the scratch folder compares equal to the QString that the
// window or a dialog reports.
QString Q(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

// An 8-bit W x H image whose pixel (x, y) has the index (x + 3y) mod 256, with the ramp palette.
TBytes Ramp8(int W, int H) {
    // The factor 3 shifts each row against the one above, so rows swapped, mirrored or read with a
    // wrong stride give other indices. Large images wrap: in a 320 x 200 image, pixel (319, 199)
    // has 319 + 597 = 916, which mod 256 is 148. The result is a whole PCX file in memory, header
    // and palette included, that can be written to disk or compared byte for byte.
    TBytes Indices;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            Indices.push_back(static_cast<uint8_t>((x + 3 * y) % 256));
    return PCX8(W, H, Indices, RampPalette());
}

// A 24-bit W x H image whose pixel (x, y) is (10x, 20y, 7x + y).
TBytes Ramp24(int W, int H) {
    // The three channels follow different formulas, so an exchange of red and blue shows in the
    // comparison. The casts keep the low eight bits: 10x reaches 260 at x = 26 and is stored as 4,
    // which lets fitToImage() ask for images 420 pixels wide.
    TBytes Rgb;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            Rgb.insert(Rgb.end(), {static_cast<uint8_t>(10 * x), static_cast<uint8_t>(20 * y),
                                   static_cast<uint8_t>(7 * x + y)});
    return PCX24(W, H, Rgb);
}

// The colour of pixel (x, y) of an image, whatever its format.
TPCXColor PixelColor(const THMM3PCXImage& Image, int x, int y) {
    // The pixels lie row after row without padding. At 8 bits the byte at y * Width + x is an
    // index into the palette; otherwise three bytes in the order red, green, blue start at three
    // times that offset, for example at byte 21 for pixel (2, 1) of an image 5 wide. Nothing is
    // checked here, so the image must hold pixels and x and y must lie inside it.
    const uint8_t* P = Image.Pixels;
    if (Image.PixelFormat == pcx8bit)
        return Image.Palette[P[y * Image.Width + x]];
    const uint8_t* Rgb = P + 3 * (y * Image.Width + x);
    return {Rgb[0], Rgb[1], Rgb[2]};
}

// The QByteArray constructor copies the bytes, so the result may outlive the vector, as the rows
// of a data function must.
QByteArray ByteArrayOf(const TBytes& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), static_cast<qsizetype>(Bytes.size())};
}

// Drops the alpha byte of the QRgb, so that a pixel taken from a QImage can be compared with the
// three channels of an image's colour.
TPCXColor ColorOf(QRgb C) {
    return {static_cast<uint8_t>(qRed(C)), static_cast<uint8_t>(qGreen(C)),
            static_cast<uint8_t>(qBlue(C))};
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the test
// of the same name, and init() and cleanup() surround every row. A typical test writes a file to
// the scratch folder, queues the answers for the dialogs, opens the file in a window and clicks
// its buttons by object name. It then checks the status text, the picture and the bytes left on
// disk. The answers have to be queued before the click, because the dialog is answered while the
// click is still running.
class TImageWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

    // Returns the full path, so the call can stand directly as the argument of OpenFile(). It
    // works between init() and cleanup(), while FFolder holds a folder.
    std::string WriteFile(const std::string& Name, const TBytes& Bytes) {
        return FFolder->Write(Name, Bytes);
    }

    // The unique_ptr destroys the window at the end of the test. The two tests that place a window
    // in an MDI area create it with new instead, because there the area takes part in the
    // ownership.
    static std::unique_ptr<TfrmChildPCXImage> NewWindow() {
        return OwnedWindow<TfrmChildPCXImage>();
    }

    // The picture that the window holds and draws, pixel by pixel, against the image's
    // colours: drawn Zoom times as large, each pixel a Zoom x Zoom square.
    static void CompareShownPicture(const TfrmChildPCXImage& Window, const THMM3PCXImage& Image,
                                    int Zoom = 1) {
        // QCOMPARE and QVERIFY2 return from the function they stand in. A mismatch therefore ends
        // this helper and marks the test as failed, but the calling test goes on with its next
        // line.
        auto* View = Child<TImage>(&Window, "Image1");
        const QImage& Held = View->Bitmap().Image();
        // The held bitmap keeps the image's own size at every zoom; the widget alone grows. Both
        // sizes are checked before the loop, which would otherwise read pixels outside the
        // picture.
        QCOMPARE(Held.size(), QSize(Image.Width, Image.Height));
        QCOMPARE(View->size(), QSize(Image.Width, Image.Height) * Zoom);
        // Renders the widget once, before the loop. grab() works on a hidden widget too, so tests
        // that do not call show() can use this helper.
        const QImage Drawn = View->grab().toImage();
        for (int y = 0; y < Image.Height; ++y)
            for (int x = 0; x < Image.Width; ++x) {
                QVERIFY2(ColorOf(Held.pixel(x, y)) == PixelColor(Image, x, y),
                         qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
                // Looking at the first and the last point of the square is enough to catch a scale
                // or an offset that is wrong by one. At 3x, pixel (2, 1) covers x 6 to 8 and y 3
                // to 5, so the points (6, 3) and (8, 5) are read. At 1x both corners are the same
                // point.
                for (const QPoint Corner : {QPoint(0, 0), QPoint(Zoom - 1, Zoom - 1)})
                    QVERIFY2(
                        ColorOf(DrawnPixel(Drawn, QPoint(x, y) * Zoom + Corner)) ==
                            PixelColor(Image, x, y),
                        qPrintable(
                            QStringLiteral("drawn pixel %1, %2 at %3x").arg(x).arg(y).arg(Zoom)));
            }
    }

    static QComboBox* ZoomBox(const std::unique_ptr<TfrmChildPCXImage>& Window) {
        return Child<QComboBox>(Window, "cbZoom");
    }

private slots:
    // Every test keeps its settings (the zoom) in a configuration folder of its own.
    void init() {
        // A new folder for every row: files written by one row cannot be found by the next, and
        // tests can compare the folder's complete contents.
        FFolder = std::make_unique<TScratchFolder>();
        // Has to be set before a window is built, because a new window takes its zoom from the
        // settings. The folder is not created here; zoomIsRemembered() expects the settings file
        // below it once a zoom was chosen.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*FFolder / "config"));
    }
    void cleanup() {
        FFolder.reset();
        // A wait cursor that was set without being restored fails the row that left it behind,
        // instead of staying on for the tests that follow.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // ---- the controls ---------------------------------------------------------

    void buttons_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Caption");
        // The rectangles are relative to the tool bar, since a widget's geometry is given in its
        // parent's coordinates; buttons() therefore checks the parent as well. "Save", for
        // example, covers x 7 to 56, and the next button starts at 72.
        QTest::addColumn<QRect>("Place");
        QTest::newRow("Save") << "sbtnMake"
                              << "Save" << QRect(7, 2, 50, 22);
        QTest::newRow("Change pixel format") << "sbtnChangePixelFormat"
                                             << "Change pixel format" << QRect(72, 2, 105, 22);
        QTest::newRow("Save as Bitmap...") << "sbtnSaveAsBitmap"
                                           << "Save as Bitmap..." << QRect(192, 2, 89, 22);
        QTest::newRow("Save as PNG...") << "sbtnSaveAsPng"
                                        << "Save as PNG..." << QRect(288, 2, 89, 22);
        QTest::newRow("Assign Bitmap...") << "sbtnAssignBitmap"
                                          << "Assign Bitmap..." << QRect(384, 2, 89, 22);
    }

    void buttons() {
        QFETCH(QString, Name);
        QFETCH(QString, Caption);
        QFETCH(QRect, Place);
        const auto Window = NewWindow();
        auto* Button = Child<QPushButton>(Window.get(), qPrintable(Name));
        QCOMPARE(Button->text(), Caption);
        QVERIFY2(GrownFrom(Button->geometry(), Place), qPrintable(Name));
        QCOMPARE(Button->parentWidget(), Child<QFrame>(Window, "pnlTools"));
    }

    void newWindow() {
        const auto Window = NewWindow();
        Window->show();
        QCOMPARE(Window->objectName(), QStringLiteral("frmChildPCXImage"));
        QCOMPARE(Window->windowTitle(), QStringLiteral("frmChildPCXImage"));
        Child<QWidget>(Window, "Bevel1");
        Child<QWidget>(Window, "Bevel2");
        auto* Tools = Child<QFrame>(Window, "pnlTools");
        auto* Status = Child<QStatusBar>(Window, "StatusBar1");
        auto* Scroll = Child<QScrollArea>(Window, "ScrollBox1");
        QCOMPARE(Scroll->widget(), Child<TImage>(Window, "Image1"));
        // Tool bar on top, status bar at the bottom, the scroll box between, all full width.
        const QString Bands = BandsProblem(Window.get(), {Tools, Scroll, Status});
        QVERIFY2(Bands.isEmpty(), qPrintable(Bands));
        QVERIFY2(CutTexts(Tools).isEmpty(), qPrintable(CutTexts(Tools).join(';')));
        // The state before OpenFile(): no image, no picture and an empty status. This differs from
        // the status after an empty bitmap was assigned, which assignEmptyBitmap() expects to be
        // "0x0 unknown pixel format".
        QVERIFY(Window->PCXImage().IsEmpty());
        QCOMPARE(Window->StatusText(), QString());
        QVERIFY(Child<TImage>(Window, "Image1")->Bitmap().Empty());
        // The zoom box follows the buttons on the tool bar, at 1x unless chosen otherwise.
        auto* Zoom = ZoomBox(Window);
        QCOMPARE(Zoom->parentWidget(), Tools);
        QCOMPARE(Zoom->currentText(), QStringLiteral("1x"));
        // Four entries, 1x to 4x in this order. The other tests rely on it when they select a zoom
        // by the index Zoom - 1.
        QCOMPARE(Zoom->count(), 4);
        // QRect::right() is the last column inside the rectangle (x + width - 1), so "greater
        // than" means that the box starts beyond the button and does not overlap it.
        QVERIFY(Zoom->x() > Child<QPushButton>(Window, "sbtnAssignBitmap")->geometry().right());
        QVERIFY(Zoom->geometry().bottom() < Tools->height());
        // The minimum width reaches past the zoom box, so shrinking the window cannot cut off the
        // last control of the tool bar.
        QVERIFY(Window->minimumWidth() > Zoom->geometry().right());
    }

    // ---- opening ----------------------------------------------------------------

    void openFile_data() {
        QTest::addColumn<QByteArray>("Content"); // empty: no file at all
        QTest::addColumn<QString>("Status");
        QTest::addColumn<QSize>("Size");
        const auto Data = [](const TBytes& B) {
            return QByteArray(reinterpret_cast<const char*>(B.data()), static_cast<int>(B.size()));
        };
        QTest::newRow("8-bit 320 x 200")
            << Data(Ramp8(320, 200)) << "320x200 8 bits" << QSize(320, 200);
        QTest::newRow("24-bit 5 x 3") << Data(Ramp24(5, 3)) << "5x3 24 bits" << QSize(5, 3);
        QTest::newRow("missing file") << QByteArray() << "" << QSize();
        QTest::newRow("text") << Data(BytesOf("not an image, just some text")) << "" << QSize();
        TBytes NoPalette = Ramp8(4, 4);
        // Leaves 12 header bytes, 16 pixels and 100 of the 768 palette bytes. With 128 bytes in
        // all, the file is shorter than a palette alone, so a reader that looks for the palette by
        // counting back from the end would start before the file does.
        NoPalette.resize(12 + 16 + 100);
        QTest::newRow("8-bit shorter than a palette") << Data(NoPalette) << "" << QSize();
        TBytes Cut = Ramp24(4, 4);
        // 4 x 4 pixels of three bytes plus the header make 60 bytes; one missing byte must be
        // enough for the file to count as no image.
        Cut.pop_back();
        QTest::newRow("24-bit pixels cut short") << Data(Cut) << "" << QSize();
        TBytes Mismatch = Ramp24(4, 4);
        // For 4 x 4 pixels the valid sizes are 16 bytes at 8 bits and 48 bytes at 24 bits.
        Mismatch[0] = 7; // a pixel data size of neither format
        QTest::newRow("size of neither format") << Data(Mismatch) << "" << QSize();
    }

    void openFile() {
        QFETCH(QByteArray, Content);
        QFETCH(QString, Status);
        QFETCH(QSize, Size);
        const std::string Path = *FFolder / "face.pcx";
        const TBytes Bytes(Content.begin(), Content.end());
        // Empty content means that no file is written at all. A file of zero length can therefore
        // not be expressed by a row of this test.
        if (!Content.isEmpty())
            WriteFileBytes(Path, Bytes);
        const auto Window = NewWindow();
        Window->show();

        // Passed as a QString here and as a std::string in most other tests, so both forms of the
        // argument are exercised.
        Window->OpenFile(Q(Path));

        // The name is kept even when the file held no image. assignIntoEmptyWindowThenSave()
        // depends on this: its "Save" needs a file to write to.
        QCOMPARE(Window->FileName(), Path);
        QCOMPARE(Window->StatusText(), Status);
        QCOMPARE(Window->SaveDialogInitialDir(), Q(FFolder->Path()));
        // A default QSize is -1 x -1 and not valid, which marks the rows without an image. In the
        // other rows Size merely selects this branch, while the dimensions themselves are checked
        // through the status text.
        if (Size.isValid()) {
            CompareShownPicture(*Window, Window->PCXImage());
            return;
        }
        // No image: no picture, and the buttons that need one do nothing.
        QVERIFY(Window->PCXImage().IsEmpty());
        QVERIFY(Child<TImage>(Window, "Image1")->Bitmap().Empty());
        Child<QPushButton>(Window, "sbtnMake")->click();
        Child<QPushButton>(Window, "sbtnChangePixelFormat")->click();
        QCOMPARE(Window->StatusText(), QString());
        // "Save" without an image must neither create the missing file nor overwrite the
        // unreadable one, which may be something else that the user wants to keep.
        if (Content.isEmpty())
            QVERIFY(!PathExists(Path));
        else
            QCOMPARE(ReadFileBytes(Path), Bytes);
    }

    // A PNG or BMP file opened from disk shows as an image of the game's format would,
    // and "Save" writes it back in its own format: a PNG stays a PNG, a BMP a BMP.
    void openPictureFile_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<QString>("Status");
        QTest::addColumn<QByteArray>("Signature");
        TPngSpec Indexed;
        Indexed.Width = 4;
        Indexed.Height = 3;
        Indexed.Samples = PngSamples(Indexed, 3);
        Indexed.Palette = {0x102030, 0x405060, 0x708090};
        // The palette has three entries, so the generated samples are brought into the range 0 to
        // 2; a larger index would point past the palette and make the PNG invalid.
        for (uint16_t& Sample : Indexed.Samples)
            Sample %= 3;
        const TBytes Png = PngBytes(Indexed);
        // The factor x + y is 5 at most, which gives 0x50A0F0, so no channel carries into the next
        // one. A row has 15 bytes and is padded to 16, which brings the row padding of the BMP
        // format into the test.
        const TBytes Bitmap = Bmp(
            24, 5, 2, {}, [](int x, int y) { return static_cast<uint32_t>(0x102030 * (x + y)); });
        QTest::newRow("indexed PNG")
            << "shot.png" << ByteArrayOf(Png) << "4x3 8 bits" << QByteArray("\x89PNG");
        // The upper-case extension has to select the BMP reader and, on "Save", the BMP writer
        // just as a lower-case one would.
        QTest::newRow("24-bit BMP")
            << "Shot.BMP" << ByteArrayOf(Bitmap) << "5x2 24 bits" << QByteArray("BM");
    }
    void openPictureFile() {
        QFETCH(QString, Name);
        QFETCH(QByteArray, Content);
        QFETCH(QString, Status);
        QFETCH(QByteArray, Signature);
        // No answers are queued, since no dialog is expected here. The object collects errors that
        // reach the error display, and the check after opening finds the list empty.
        TTestDialogs Answers;
        const std::string Path =
            WriteFile(Name.toStdString(), TBytes(Content.begin(), Content.end()));
        const auto Window = NewWindow();
        Window->show();

        Window->OpenFile(Path);

        QCOMPARE(Answers.ErrorTexts(), QStringList());
        QCOMPARE(Window->StatusText(), Status);
        CompareShownPicture(*Window, Window->PCXImage(), ChosenZoom(ZoomBox(Window)));
        // Both pictures are brought to one format before they are compared, because two QImages of
        // different formats are unequal even when their pixels show the same colours. The copy is
        // taken before the clicks and so keeps the picture as it was opened.
        const QImage Shown =
            Child<TImage>(Window, "Image1")->Bitmap().Image().convertToFormat(QImage::Format_RGB32);
        // Two switches lead back to the depth of the file, 8 to 24 to 8 bits or 24 to 8 to 24. The
        // picture has thus passed through both conversions before "Save" writes it, and a colour
        // lost on the way would show when the file is read again.
        Child<QPushButton>(Window, "sbtnChangePixelFormat")->click();
        Child<QPushButton>(Window, "sbtnChangePixelFormat")->click();
        Child<QPushButton>(Window, "sbtnMake")->click();
        // After "Save" the window counts as unmodified, although the pixel format was changed
        // twice since opening.
        QVERIFY(!Window->isWindowModified());
        const TBytes Saved = ReadFileBytes(Path);
        QVERIFY(ByteArrayOf(Saved).startsWith(Signature));
        // Read again, the file gives the picture back.
        const auto Again = NewWindow();
        Again->OpenFile(Path);
        QCOMPARE(Again->StatusText(), Window->StatusText());
        QCOMPARE(
            Child<TImage>(Again, "Image1")->Bitmap().Image().convertToFormat(QImage::Format_RGB32),
            Shown);
    }

    // A picture file that cannot be read passes its error on and shows nothing.
    void openDamagedPictureFile() {
        // The eight signature bytes of a PNG are in place and the text after them is no valid
        // chunk, so the failure comes from the content and not from a file that is no PNG at all.
        const std::string Path = WriteFile("cut.png", BytesOf("\x89PNG\r\n\x1a\nnot more"));
        const auto Window = NewWindow();
        // Here the exception leaves OpenFile(). Unreadable PCX content behaves differently: in
        // openFile() the call returns normally and the window is merely empty.
        QVERIFY_THROWS_EXCEPTION(Exception, Window->OpenFile(Path));
        QVERIFY(Window->PCXImage().IsEmpty());
        QCOMPARE(Window->StatusText(), QString());
    }

    // A file that exists but cannot be opened (here: in use) passes its error on; the
    // window is then empty, also when it showed an image before.
    void openError() {
        TTestDialogs Answers;
        const std::string Good = WriteFile("good.pcx", Ramp8(8, 8));
        const std::string Busy = WriteFile("busy.pcx", Ramp8(8, 8));
        const auto Window = NewWindow();
        Window->OpenFile(Good);
        QCOMPARE(Window->StatusText(), QStringLiteral("8x8 8 bits"));
        // Holds the file with sharing denied until the end of the test, so the window's own
        // attempt to open it fails. It is created after the first OpenFile(), which needs no
        // access to this file.
        TFileStream InUse(Busy, TFileMode::fmOpenReadShareDenyWrite);

        // RunGuarded() passes the exception to the error display and returns false, which leaves
        // one entry in Answers.Errors for the checks below.
        QVERIFY(!RunGuarded(Window.get(), [&] { Window->OpenFile(Busy); }));

        QCOMPARE(Answers.Errors.size(), 1);
        QVERIFY(Answers.Errors.first().Text.contains(Q(Busy)));
        // The window takes the new name although nothing could be read, and it gives up the old
        // image with its status, picture and size. An image shown under the name of another file
        // could be saved over that file.
        QCOMPARE(Window->FileName(), Busy);
        QCOMPARE(Window->StatusText(), QString());
        QVERIFY(Window->PCXImage().IsEmpty());
        QVERIFY(Child<TImage>(Window, "Image1")->Bitmap().Empty());
        QCOMPARE(Child<TImage>(Window, "Image1")->size(), QSize(0, 0));
    }

    // ---- fitting the window to the image -------------------------------------

    void fitToImage_data() {
        QTest::addColumn<bool>("InArea");
        QTest::addColumn<bool>("Maximized");
        QTest::addColumn<int>("Width");
        QTest::addColumn<int>("Height");
        QTest::addColumn<int>("Zoom");
        // The area is 1200 x 900. At 2x the 250 x 200 picture needs 500 x 400 and fits; at 4x the
        // 420 x 300 picture needs 1680 x 1200 and does not, which leads the last row into the
        // branch for large pictures. The picture 40 wide checks that the tool bar sets the lower
        // limit of the width.
        QTest::newRow("own window") << false << false << 420 << 300 << 1;
        QTest::newRow("MDI sub-window") << true << false << 420 << 300 << 1;
        QTest::newRow("narrower than the tool bar") << true << false << 40 << 30 << 1;
        QTest::newRow("maximized sub-window") << true << true << 420 << 300 << 1;
        QTest::newRow("maximized own window") << false << true << 420 << 300 << 1;
        QTest::newRow("MDI sub-window at 2x") << true << false << 250 << 200 << 2;
        QTest::newRow("MDI sub-window, larger than the area at 4x")
            << true << false << 420 << 300 << 4;
    }

    // The window opens showing the whole picture at the chosen zoom, as far as the area
    // holds it; never smaller than the picture at 1x needs.
    void fitToImage() {
        QFETCH(bool, InArea);
        QFETCH(bool, Maximized);
        QFETCH(int, Width);
        QFETCH(int, Height);
        QFETCH(int, Zoom);
        // Stored before the window is constructed, because a window takes its zoom from the
        // settings when it is created and not when it opens a file.
        SetImageZoom(Zoom);
        const std::string Path = WriteFile("wide.pcx", Ramp24(Width, Height));
        QMdiArea Area;
        Area.resize(1200, 900);
        Area.show();
        QPointer<TfrmChildPCXImage> Window = new TfrmChildPCXImage(InArea ? &Area : nullptr);
        // Owns the window when it has no parent. Inside the area the sub-window is its parent and
        // the area destroys both, so Own stays empty for those rows.
        std::unique_ptr<TfrmChildPCXImage> Own(InArea ? nullptr : Window.data());
        // The widget whose size and state count: in an area the sub-window around the image
        // window, otherwise the image window itself.
        QWidget* Frame = InArea ? Window->parentWidget() : Window.data();
        if (Maximized)
            Frame->showMaximized();
        else
            Frame->show();
        // Lets the pending layout and resize events run, so that Before is the settled size. The
        // same is needed after OpenFile(), before the viewport is measured.
        QCoreApplication::processEvents();
        const QSize Before = Frame->size();

        Window->OpenFile(Path);
        QCoreApplication::processEvents();

        if (Maximized) {
            // A maximized window belongs to the user's layout, so opening a file must leave its
            // size as it is.
            QCOMPARE(Frame->size(), Before);
            return;
        }
        const QWidget* View = Child<QScrollArea>(Window, "ScrollBox1")->viewport();
        const QString ViewSize =
            QStringLiteral("viewport %1 x %2").arg(View->width()).arg(View->height());
        // right() is the last column of the zoom box, so adding 1 gives the width used by the
        // controls. The further 7 are a margin, as wide as the space to the left of the first
        // button. The check below takes the margin off again: the controls have to fit, the margin
        // need not.
        const int ToolsWidth = Child<QComboBox>(Window, "cbZoom")->geometry().right() + 1 + 7;
        QVERIFY(Window->width() >= ToolsWidth - 7); // every control of the tool bar in reach
        const QSize Shown = QSize(Width, Height) * Zoom;
        if (Shown.width() > Area.width() || Shown.height() > Area.height()) {
            // Within the area, and with room for the picture at 1x at least.
            QVERIFY(Frame->geometry().right() < Area.viewport()->width());
            QVERIFY(Frame->geometry().bottom() < Area.viewport()->height());
            // The picture at the chosen zoom is too large, so scroll bars are accepted; the
            // viewport still has to hold the picture at 1x, here 420 x 300.
            QVERIFY2(View->width() >= Width && View->height() >= Height, qPrintable(ViewSize));
            return;
        }
        // The whole picture is in view without scrolling...
        QVERIFY2(View->width() >= Shown.width() && View->height() >= Shown.height(),
                 qPrintable(ViewSize));
        // A viewport of the right size is not enough by itself: one scroll bar takes room away
        // from the other direction and can so bring up the second one.
        QVERIFY(!Child<QScrollArea>(Window, "ScrollBox1")->horizontalScrollBar()->isVisible());
        QVERIFY(!Child<QScrollArea>(Window, "ScrollBox1")->verticalScrollBar()->isVisible());
        // ... with no more room than the scroll bars, the frame and a caption's height.
        const int ScrollBar = Window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The upper limits keep the window from passing the checks above by simply being huge. For
        // a picture narrower than the tool bar the width is measured against the tool bar, because
        // the window cannot become narrower than its controls.
        QVERIFY(View->width() <= std::max(Shown.width(), ToolsWidth) + ScrollBar);
        QVERIFY(View->height() <= Shown.height() + ScrollBar +
                                      Window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }

    // ---- the zoom -------------------------------------------------------------------

    void zoomMagnifiesThePicture_data() {
        QTest::addColumn<int>("Zoom");
        for (int Zoom = 1; Zoom <= 4; ++Zoom)
            QTest::addRow("%dx", Zoom) << Zoom;
    }

    // Each pixel becomes a Zoom x Zoom square of its colour, also after a change of pixel
    // format; the status tells the image's own size, and the scroll bars reach the whole
    // picture.
    void zoomMagnifiesThePicture() {
        QFETCH(int, Zoom);
        const auto Window = NewWindow();
        Window->show();
        Window->OpenFile(WriteFile("face.pcx", Ramp8(60, 40)));
        QCOMPARE(ZoomBox(Window)->itemText(Zoom - 1), QStringLiteral("%1x").arg(Zoom));

        // Changing the index emits the signal that a choice by the user would emit. In the 1x row
        // the index is already 0, so nothing changes and the picture is checked as it was opened.
        ZoomBox(Window)->setCurrentIndex(Zoom - 1);

        CompareShownPicture(*Window, Window->PCXImage(), Zoom);
        QCOMPARE(Window->StatusText(), QStringLiteral("60x40 8 bits"));
        Child<QPushButton>(Window, "sbtnChangePixelFormat")->click();
        CompareShownPicture(*Window, Window->PCXImage(), Zoom);
        QCOMPARE(Window->StatusText(), QStringLiteral("60x40 24 bits"));
        auto* Scroll = Child<QScrollArea>(Window, "ScrollBox1");
        // The scroll area updates its ranges when layout events are handled, so these have to run
        // before the maximum is read.
        QCoreApplication::processEvents();
        // The range is the part of the picture that does not fit: 240 pixels at 4x in a viewport
        // 200 wide would give a maximum of 40. A picture that fits gives 0.
        QCOMPARE(Scroll->horizontalScrollBar()->maximum(),
                 std::max(0, 60 * Zoom - Scroll->viewport()->width()));
        QCOMPARE(Scroll->verticalScrollBar()->maximum(),
                 std::max(0, 40 * Zoom - Scroll->viewport()->height()));
    }

    // The zoom is the view's alone: "Save" (after a change of pixel format) and "Save as
    // Bitmap..." write at every zoom the bytes they write at 1x.
    void zoomLeavesTheFilesAlone() {
        TTestDialogs Answers;
        // Runs the whole sequence at one zoom and returns the bytes of both files. The PCX file is
        // written anew for each run, because the "Save" of the run before has left a 24-bit file
        // in its place.
        const auto WrittenAt = [&](int Zoom) {
            const std::string Path = WriteFile("face.pcx", Ramp8(7, 5));
            const auto Window = NewWindow();
            Window->OpenFile(Path);
            ZoomBox(Window)->setCurrentIndex(Zoom - 1);
            Child<QPushButton>(Window, "sbtnChangePixelFormat")->click();
            Child<QPushButton>(Window, "sbtnMake")->click();
            // Later runs find out.bmp already there. The name chosen ends in .bmp, so it is not
            // changed and the window has no replacement of its own to ask about.
            Answers.SaveAnswers = {Q(*FFolder / "out.bmp")};
            Child<QPushButton>(Window, "sbtnSaveAsBitmap")->click();
            return std::make_pair(ReadFileBytes(Path), ReadFileBytes(*FFolder / "out.bmp"));
        };
        const auto AtOne = WrittenAt(1);
        // 12 header bytes and 105 bytes of pixels, 117 in all: the size is that of the 7 x 5 image
        // and not of a magnified one. This anchors the comparison below, which would also hold if
        // all runs were wrong in the same way.
        QCOMPARE(AtOne.first.size(), size_t{12 + 3 * 7 * 5});
        // Byte 28 of a BMP file is the low byte of the bits per pixel: the file header takes 14
        // bytes and the field lies 14 bytes into the info header.
        QCOMPARE(int(AtOne.second.at(28)), 24);
        for (int Zoom = 2; Zoom <= 4; ++Zoom)
            QVERIFY2(WrittenAt(Zoom) == AtOne, qPrintable(QStringLiteral("%1x").arg(Zoom)));
        QCOMPARE(Answers.ErrorTexts(), QStringList());
    }

    // The zoom chosen last is the one image windows opened later start with: it is kept in
    // the settings file, so the next run starts with it too. A window already open keeps
    // its own.
    void zoomIsRemembered() {
        const std::string Path = WriteFile("face.pcx", Ramp24(5, 3));
        const auto First = NewWindow();
        const auto Open = NewWindow();
        First->OpenFile(Path);
        Open->OpenFile(Path);
        // Nothing has been chosen yet and the configuration folder is new, so this is the default.
        // Opening files must not have changed it.
        QCOMPARE(ImageZoom(), 1);

        // Index 2 is 3x. Both windows exist by now, which makes it possible to see that the choice
        // in one does not reach the other.
        ZoomBox(First)->setCurrentIndex(2);

        QCOMPARE(ImageZoom(), 3);
        // The file is there while the windows are still open, so the choice is written when it is
        // made and not on closing.
        QVERIFY(QFileInfo::exists(Q(*FFolder / "config/varnholt/varnholt.conf")));
        QCOMPARE(ZoomBox(Open)->currentText(), QStringLiteral("1x"));
        CompareShownPicture(*Open, Open->PCXImage(), 1);
        const auto Second = NewWindow();
        QCOMPARE(ZoomBox(Second)->currentText(), QStringLiteral("3x"));
        Second->OpenFile(Path);
        CompareShownPicture(*Second, Second->PCXImage(), 3);
    }

    // A zoom that the box does not offer, or a damaged settings file, reads as 1x; the
    // next choice writes a good value.
    void damagedZoomReadsAs1x_data() {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<int>("Zoom");
        // A good value comes first: without this row a reader that ignored the file and returned 1
        // would pass all the others.
        QTest::addRow("2 is taken") << QByteArray("[Image]\nZoom=2\n") << 2;
        // 0, 5 and -1 are whole numbers outside the range 1 to 4, and 99999999999 is larger than a
        // 32-bit int can hold. The rest are not whole numbers, among them an empty value.
        for (const char* Value : {"0", "5", "-1", "2.5", "two", "", "2,3", "99999999999"})
            QTest::addRow("Zoom=%s", Value) << QByteArray("[Image]\nZoom=") + Value + "\n" << 1;
        // The zoom stands before the damaged part and would be valid by itself. The expected value
        // is still 1, so a file that is damaged further down is not used in part.
        QTest::addRow("damaged file") << QByteArray("[Image]\nZoom=3\n\x01\x02[Frame\n") << 1;
    }

    void damagedZoomReadsAs1x() {
        QFETCH(QByteArray, Content);
        QFETCH(int, Zoom);
        // The scratch folder is new and QFile does not create missing folders, so without this the
        // file could not be opened for writing.
        QVERIFY(QDir().mkpath(QFileInfo(SettingsFileName()).path()));
        QFile File(SettingsFileName());
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(Content);
        // Closing writes out the buffered content; ImageZoom() reads the file by name in the next
        // step and has to find it complete.
        File.close();

        QCOMPARE(ImageZoom(), Zoom);
        const auto Window = NewWindow();
        QCOMPARE(ZoomBox(Window)->currentIndex(), Zoom - 1);
        Window->OpenFile(WriteFile("face.pcx", Ramp24(5, 3)));
        CompareShownPicture(*Window, Window->PCXImage(), Zoom);

        // The rows start at index 0 or 1, so index 3 is a real change in each of them and the
        // signal that stores the zoom is emitted. The file, damaged or not, has to accept the new
        // value.
        ZoomBox(Window)->setCurrentIndex(3);
        QCOMPARE(ImageZoom(), 4);
    }

    // ---- "Change pixel format" and "Save" ---------------------------------------

    void changePixelFormat() {
        const std::string Path = WriteFile("face.pcx", Ramp8(320, 200));
        const auto Window = NewWindow();
        Window->OpenFile(Path);
        THMM3PCXImage Original;
        // The reference is loaded from the file and not taken from the window, so it stays
        // unchanged while the window converts its own image.
        Original.LoadFromFile(Path);

        // The image goes from 8 to 24, back to 8 and again to 24 bits. Ending at 24 makes the file
        // written by "Save" differ in format and size from the one opened, so a "Save" that did
        // nothing would be noticed.
        const struct {
            QString Status;
            int Bits;
        } Steps[] = {{"320x200 24 bits", 24}, {"320x200 8 bits", 8}, {"320x200 24 bits", 24}};
        for (const auto& Step : Steps) {
            Child<QPushButton>(Window, "sbtnChangePixelFormat")->click();
            QCOMPARE(Window->StatusText(), Step.Status);
            QCOMPARE(Child<TImage>(Window, "Image1")->Bitmap().BitsPerPixel(), Step.Bits);
            // The colours survive each switch (the image has 256 colours at most).
            CompareShownPicture(*Window, Original);
        }
        // In memory only, until "Save".
        QCOMPARE(ReadFileBytes(Path), Ramp8(320, 200));

        Child<QPushButton>(Window, "sbtnMake")->click();

        THMM3PCXImage Saved;
        Saved.LoadFromFile(Path);
        QCOMPARE(Saved.PixelFormat, pcx24bit);
        QCOMPARE(ReadFileBytes(Path).size(), size_t{12 + 3 * 320 * 200});
        // Steps of 7 check 29 rows and 46 columns, 1334 pixels spread over the image, instead of
        // all 64000.
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 320; x += 7)
                QVERIFY(PixelColor(Saved, x, y) == PixelColor(Original, x, y));
    }

    void saveError() {
        TTestDialogs Answers;
        const std::string Path = WriteFile("face.pcx", Ramp8(4, 4));
        const auto Window = NewWindow();
        Window->OpenFile(Path);
        // The file has to go first, since a folder cannot be created under a name that a file
        // still holds.
        QVERIFY(QFile::remove(Q(Path)));
        QVERIFY(QDir().mkpath(Q(Path))); // the file's place is taken by a folder

        // Nothing was changed since opening, yet "Save" attempts to write and the failure reaches
        // the error display. The image in the window survives it, as the status below shows.
        Child<QPushButton>(Window, "sbtnMake")->click();

        QCOMPARE(Answers.Errors.size(), 1);
        QVERIFY(!Answers.Errors.first().Text.isEmpty());
        QCOMPARE(Window->StatusText(), QStringLiteral("4x4 8 bits"));
    }

    // ---- "Save as Bitmap..." ------------------------------------------------------

    void saveAsBitmap_data() {
        QTest::addColumn<QString>("Chosen"); // relative to the scratch folder
        QTest::addColumn<QString>("Written");
        // The written name replaces what follows the last dot of the file name: "out.tar.gz" loses
        // just ".gz". An upper-case "BMP" is replaced by the lower-case form, and a dot in a
        // folder name does not count as the start of an extension, so "sub.d/out" gets ".bmp"
        // appended.
        QTest::newRow("other extension") << "out.png"
                                         << "out.bmp";
        QTest::newRow("no extension") << "out"
                                      << "out.bmp";
        QTest::newRow("upper-case BMP") << "OUT.BMP"
                                        << "OUT.bmp";
        QTest::newRow("two extensions") << "out.tar.gz"
                                        << "out.tar.bmp";
        QTest::newRow("dot in the folder only") << "sub.d/out"
                                                << "sub.d/out.bmp";
    }

    void saveAsBitmap() {
        QFETCH(QString, Chosen);
        QFETCH(QString, Written);
        TTestDialogs Answers;
        // Needed by the last row, since saving is not expected to create folders; the other rows
        // leave it unused.
        QVERIFY(QDir().mkpath(Q(*FFolder / "sub.d")));
        // The scratch folder's path ends with a separator, so a name can be appended directly.
        const QString Folder = Q(FFolder->Path());
        const auto Window = NewWindow();
        Window->OpenFile(WriteFile("face.pcx", Ramp8(5, 3)));
        Answers.SaveAnswers = {Folder + Chosen};

        Child<QPushButton>(Window, "sbtnSaveAsBitmap")->click();

        QCOMPARE(Answers.Errors.size(), 0);
        QCOMPARE(Answers.SaveRequests.size(), 1);
        const TFileDialogOptions& Asked = Answers.SaveRequests.first();
        QCOMPARE(Asked.InitialDir, Folder);
        QCOMPARE(Asked.Filter, QStringLiteral("Windows Bitmap (*.bmp)"));
        QCOMPARE(Asked.DefaultSuffix, QStringLiteral("bmp"));
        QVERIFY(Asked.ConfirmOverwrite);
        // When the extension was replaced, no file may be left under the name that was typed.
        if (Chosen != Written)
            QVERIFY(!QFile::exists(Folder + Chosen));
        TBitmap Bitmap;
        Bitmap.LoadFromFile(QFile::encodeName(Folder + Written).toStdString());
        QCOMPARE(Bitmap.BitsPerPixel(), 8);
        // Compares the picture read back with the one on display as QImages, so their format has
        // to agree as well as the colours.
        QCOMPARE(Bitmap.Image(), Child<TImage>(Window, "Image1")->Bitmap().Image());

        // The next "Assign Bitmap..." opens in the chosen name's folder.
        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();
        QCOMPARE(Answers.OpenRequests.size(), 1);
        // absolutePath() has no separator at its end, so one is added. For the choice "sub.d/out"
        // the expected folder is the sub-folder and not the scratch folder.
        QCOMPARE(Answers.OpenRequests.first().InitialDir,
                 QFileInfo(Folder + Chosen).absolutePath() + QLatin1Char('/'));
        QCOMPARE(
            Answers.OpenRequests.first().Filter,
            QStringLiteral("Pictures (*.bmp *.png);;Windows Bitmap (*.bmp);;PNG image (*.png)"));
    }

    void saveAsBitmapCancelled() {
        TTestDialogs Answers;
        const auto Window = NewWindow();
        Window->OpenFile(WriteFile("face.pcx", Ramp8(5, 3)));
        Child<QPushButton>(Window, "sbtnSaveAsBitmap")->click(); // no answer: cancelled
        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();
        // No folder chosen that still exists: the user's own, never the image's workspace.
        QCOMPARE(Answers.OpenRequests.first().InitialDir, QDir::homePath());
        // The image file is the sole entry: neither a bitmap nor the configuration folder was
        // created, since no zoom was chosen.
        QCOMPARE(FolderNames(FFolder->Path()), std::vector<std::string>{"face.pcx"});
        QCOMPARE(Window->StatusText(), QStringLiteral("5x3 8 bits"));
        QCOMPARE(Answers.Errors.size(), 0);
    }

    // The dialog asks about the name typed; the forced ".bmp" name is asked about here,
    // only when it is another, existing file.
    void saveAsBitmapOverExisting_data() {
        QTest::addColumn<QString>("Chosen");
        QTest::addColumn<QList<bool>>("Answers");
        QTest::addColumn<bool>("Asked");
        QTest::addColumn<bool>("Replaced");
        // An answer of true stands for Yes. In the last row the name typed is the name written, so
        // the file dialog has already asked about it and a second question would be one too many.
        QTest::newRow("forced name exists, Yes") << "x.png" << QList<bool>{true} << true << true;
        QTest::newRow("forced name exists, No") << "x.png" << QList<bool>{false} << true << false;
        QTest::newRow("no extension, No") << "x" << QList<bool>{false} << true << false;
        QTest::newRow("chosen name itself") << "x.bmp" << QList<bool>{} << false << true;
    }

    void saveAsBitmapOverExisting() {
        QFETCH(QString, Chosen);
        QFETCH(QList<bool>, Answers);
        QFETCH(bool, Asked);
        QFETCH(bool, Replaced);
        TTestDialogs Dialogs;
        const QString Folder = Q(FFolder->Path());
        const TBytes Old = BytesOf("an older file of the user");
        // The content is no bitmap, so it differs from whatever the export writes and a replaced
        // file can be told from an untouched one.
        WriteFile("x.bmp", Old);
        const auto Window = NewWindow();
        Window->OpenFile(WriteFile("face.pcx", Ramp8(5, 3)));
        Dialogs.SaveAnswers = {Folder + Chosen};
        Dialogs.Confirms = Answers;

        Child<QPushButton>(Window, "sbtnSaveAsBitmap")->click();

        QCOMPARE(Dialogs.ConfirmRequests.size(), Asked ? 1 : 0);
        if (Asked) {
            // The question names the file without its folder, and with the extension that will be
            // written rather than the one typed.
            QCOMPARE(Dialogs.ConfirmRequests.first().Text,
                     QStringLiteral("x.bmp already exists.\nDo you want to replace it?"));
            QCOMPARE(Dialogs.ConfirmRequests.first().Parent.data(), Window.get());
        }
        // One comparison covers both outcomes: after Yes, or without a question, the content must
        // have changed; after No it must still be the old bytes.
        QCOMPARE(ReadFileBytes(*FFolder / "x.bmp") != Old, Replaced);
        QVERIFY(!QFile::exists(Folder + "x.png"));
        QCOMPARE(Dialogs.Errors.size(), 0);
    }

    // The file is the one that pcx-to-bmp writes for the image: 8 bits with the whole colour
    // table, or 24 bits, whatever the depth of the bitmap last assigned.
    void saveAsBitmapWritesTheImagesExport_data() {
        QTest::addColumn<bool>("EightBit");       // the PCX file opened
        QTest::addColumn<QByteArray>("Assigned"); // a BMP file assigned after; empty: none
        QTest::addColumn<int>("Bits");
        const auto Bytes = [](const TBytes& B) {
            return QByteArray(reinterpret_cast<const char*>(B.data()), qsizetype(B.size()));
        };
        const auto Index = [](int x, int y) { return static_cast<uint32_t>((x + y) % 3); };
        // EightBit is the depth of the PCX file opened and Bits the depth expected in the export.
        // The rows with an assigned bitmap start from the other depth, so a result that still
        // followed the opened file would fail.
        QTest::newRow("8-bit image") << true << QByteArray() << 8;
        QTest::newRow("24-bit image") << false << QByteArray() << 24;
        QTest::newRow("4-bit bitmap of three colours")
            << false << Bytes(Bmp(4, 5, 3, {0xFF0000, 0x00FF00, 0x0000FF}, Index)) << 8;
        QTest::newRow("1-bit bitmap")
            << false << Bytes(Bmp(1, 5, 3, {0, 0xFFFFFF}, [](int x, int) { return x % 2u; })) << 8;
        // 0x0421 has the value 1 in each of the three five-bit channels. The factor x + y is 6 at
        // most, so the channels stay below 32 and do not run into each other.
        QTest::newRow("16-bit bitmap")
            << true << Bytes(Bmp(16, 5, 3, {}, [](int x, int y) { return 0x0421u * (x + y); }))
            << 24;
    }

    void saveAsBitmapWritesTheImagesExport() {
        QFETCH(bool, EightBit);
        QFETCH(QByteArray, Assigned);
        QFETCH(int, Bits);
        TTestDialogs Answers;
        const auto Window = NewWindow();
        Window->OpenFile(WriteFile("face.pcx", EightBit ? Ramp8(7, 2) : Ramp24(7, 2)));
        if (!Assigned.isEmpty()) {
            Answers.OpenAnswers = {
                Q(WriteFile("in.bmp", TBytes(Assigned.begin(), Assigned.end())))};
            Child<QPushButton>(Window, "sbtnAssignBitmap")->click();
        }
        Answers.SaveAnswers = {Q(*FFolder / "out.bmp")};

        Child<QPushButton>(Window, "sbtnSaveAsBitmap")->click();

        QCOMPARE(Answers.ErrorTexts(), QStringList());
        const TBytes Written = ReadFileBytes(*FFolder / "out.bmp");
        // Guards the access to byte 28 below, which holds the bits per pixel.
        QVERIFY(Written.size() > 28);
        QCOMPARE(int(Written[28]), Bits);
        // Byte equality with the shared export function covers the colour table too, which the
        // depth alone would not.
        QVERIFY(Written == BitmapBytes(Window->PCXImage()));
    }

    // ---- the BMP round trip through the window ----------------------------------

    void bitmapRoundTrip_data() {
        QTest::addColumn<bool>("EightBit");
        QTest::addColumn<int>("Width");
        QTest::addColumn<int>("Height");
        // BMP rows are padded to a multiple of four bytes: 7 pixels take 7 bytes and are stored as
        // 8 at 8 bits, and take 21 and are stored as 24 at 24 bits. A row of 320 bytes needs no
        // padding, so the last row covers the other case.
        QTest::newRow("8-bit, padded rows") << true << 7 << 5;
        QTest::newRow("24-bit, padded rows") << false << 7 << 5;
        QTest::newRow("8-bit 320 x 200") << true << 320 << 200;
    }

    // Exported as BMP and assigned back, then saved: the PCX file is what it was.
    void bitmapRoundTrip() {
        QFETCH(bool, EightBit);
        QFETCH(int, Width);
        QFETCH(int, Height);
        TTestDialogs Answers;
        const TBytes Original = EightBit ? Ramp8(Width, Height) : Ramp24(Width, Height);
        const std::string Path = WriteFile("face.pcx", Original);
        const QString Bmp = Q(*FFolder / "face.bmp");
        const auto Window = NewWindow();
        Window->OpenFile(Path);
        // Both dialogs get the same path. It already ends in .bmp, so the export writes exactly
        // this name and the import finds it.
        Answers.SaveAnswers = {Bmp};
        Answers.OpenAnswers = {Bmp};

        Child<QPushButton>(Window, "sbtnSaveAsBitmap")->click();
        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();
        Child<QPushButton>(Window, "sbtnMake")->click();

        QCOMPARE(Answers.Errors.size(), 0);
        QCOMPARE(Window->StatusText(),
                 QStringLiteral("%1x%2 %3 bits").arg(Width).arg(Height).arg(EightBit ? 8 : 24));
        // Equal bytes mean that at 8 bits the indices and the order of the palette survived, not
        // just the visible colours.
        QCOMPARE(ReadFileBytes(Path), Original);
    }

    // ---- "Assign Bitmap..." -------------------------------------------------------

    void assignBitmap_data() {
        QTest::addColumn<int>("Bits");
        QTest::addColumn<QString>("Status");
        QTest::addColumn<int>("SavedSize");
        // For 10 x 3 pixels an 8-bit file has 12 header bytes, 30 indices and a palette of 768
        // bytes, 810 in all. At 24 bits it has 12 + 90 = 102 bytes and no palette.
        QTest::newRow("1 bit") << 1 << "10x3 8 bits" << 12 + 30 + 768;
        QTest::newRow("4 bits") << 4 << "10x3 8 bits" << 12 + 30 + 768;
        QTest::newRow("8 bits") << 8 << "10x3 8 bits" << 12 + 30 + 768;
        QTest::newRow("16 bits") << 16 << "10x3 24 bits" << 12 + 90;
        QTest::newRow("24 bits") << 24 << "10x3 24 bits" << 12 + 90;
        QTest::newRow("32 bits") << 32 << "10x3 24 bits" << 12 + 90;
    }

    void assignBitmap() {
        QFETCH(int, Bits);
        QFETCH(QString, Status);
        QFETCH(int, SavedSize);
        TTestDialogs Answers;
        // Colours that every depth holds exactly: each channel 0 or 255.
        const std::vector<uint32_t> Colors = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                              0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
        // One bit can address two colours, so that depth alternates between the first two; the
        // others use all eight.
        const auto IndexAt = [&](int x, int y) {
            return static_cast<uint32_t>((x + y) % (Bits == 1 ? 2 : 8));
        };
        // Keeps the upper five bits of each channel and packs them as red, green, blue from the
        // top. Yellow, 0xFFFF00, becomes 31 << 10 | 31 << 5 = 0x7FE0.
        const auto To555 = [](uint32_t C) {
            return ((C >> 19 & 31) << 10) | ((C >> 11 & 31) << 5) | (C >> 3 & 31);
        };
        const std::vector<uint32_t> Table =
            Bits <= 8 ? std::vector<uint32_t>(Colors.begin(), Colors.begin() + (Bits == 1 ? 2 : 8))
                      : std::vector<uint32_t>{};
        // The callback supplies what the depth stores for a pixel: an index up to 8 bits, a packed
        // 5-5-5 value at 16 bits and the colour itself at 24 and 32 bits.
        const TBytes File = Bmp(Bits, 10, 3, Table, [&](int x, int y) {
            const uint32_t Color = Colors[IndexAt(x, y)];
            return Bits <= 8 ? IndexAt(x, y) : Bits == 16 ? To555(Color) : Color;
        });
        // The image opened first is 2 x 2, so the new size in the status shows that the bitmap
        // replaced it.
        const std::string Path = WriteFile("face.pcx", Ramp24(2, 2));
        Answers.OpenAnswers = {Q(WriteFile("in.bmp", File))};
        const auto Window = NewWindow();
        Window->OpenFile(Path);

        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();

        QCOMPARE(Answers.ErrorTexts(), QStringList());
        QCOMPARE(Window->StatusText(), Status);
        const THMM3PCXImage& Image = Window->PCXImage();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x) {
                const uint32_t C = Colors[IndexAt(x, y)];
                QVERIFY(PixelColor(Image, x, y) ==
                        (TPCXColor{static_cast<uint8_t>(C >> 16), static_cast<uint8_t>(C >> 8),
                                   static_cast<uint8_t>(C)}));
            }
        // The window shows the loaded bitmap at the depth it was read at.
        QCOMPARE(Child<TImage>(Window, "Image1")->size(), QSize(10, 3));
        QCOMPARE(Child<TImage>(Window, "Image1")->Bitmap().BitsPerPixel(), Bits <= 8 ? 8 : 24);
        // The window still belongs to the PCX file and not to the bitmap it read, so "Save" below
        // writes the PCX file.
        QCOMPARE(Window->FileName(), Path);

        Child<QPushButton>(Window, "sbtnMake")->click();
        QCOMPARE(ReadFileBytes(Path).size(), size_t(SavedSize));
    }

    void assignEmptyBitmap() {
        TTestDialogs Answers;
        TBytes Empty = {'B', 'M'};
        // A complete BMP header without pixels: file size, a reserved field and the offset of the
        // pixel data, then the header size 40 with width and height 0, one plane and 24 bits. That
        // makes 30 bytes, and the resize fills up to the 14 + 40 = 54 bytes of both headers with
        // zeros.
        PutInt32(Empty, 54);
        PutInt32(Empty, 0);
        PutInt32(Empty, 54);
        for (int32_t V : {40, 0, 0})
            PutInt32(Empty, V);
        Empty.insert(Empty.end(), {1, 0, 24, 0});
        Empty.resize(54, 0);
        const std::string Path = WriteFile("face.pcx", Ramp8(4, 4));
        Answers.OpenAnswers = {Q(WriteFile("empty.bmp", Empty))};
        const auto Window = NewWindow();
        Window->OpenFile(Path);

        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();

        QCOMPARE(Answers.ErrorTexts(), QStringList());
        // An empty bitmap is no error: it replaces the image and leaves the window without one.
        QVERIFY(Window->PCXImage().IsEmpty());
        QCOMPARE(Window->StatusText(), QStringLiteral("0x0 unknown pixel format"));
        Child<QPushButton>(Window, "sbtnMake")->click(); // an empty image is not saved
        QCOMPARE(ReadFileBytes(Path), Ramp8(4, 4));
    }

    void assignUnreadable_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QByteArray>("Content"); // empty: no such file
        QTest::newRow("no bitmap") << "text.bmp" << QByteArray("hello, no bitmap here at all");
        QTest::newRow("missing file") << "absent.bmp" << QByteArray();
        TBytes Cut = Bmp(24, 2, 2, {}, [](int x, int y) { return 0x405060u * (x + y + 1); });
        // The whole file has 54 header bytes and two rows of 8 bytes, 70 in all. Cut at 62 it has
        // a correct header and one row, so the failure shows when the second row is read.
        Cut.resize(62);
        QTest::newRow("cut short")
            << "cut.bmp" << QByteArray(reinterpret_cast<const char*>(Cut.data()), 62);
        TPngSpec Png;
        Png.Width = 2;
        Png.Samples = {1, 2};
        Png.Palette = {0x102030, 0x405060, 0x708090};
        TBytes Damaged = PngBytes(Png);
        // Counted from the end, the closing IEND chunk takes 12 bytes and the checksum of the
        // chunk before it 4, so this byte still belongs to the image data. Flipping one bit makes
        // the checksum wrong while the structure of the file stays intact.
        Damaged[Damaged.size() - 20] ^= 0x10; // in the last IDAT chunk
        QTest::newRow("damaged PNG") << "damaged.png"
                                     << QByteArray(reinterpret_cast<const char*>(Damaged.data()),
                                                   static_cast<qsizetype>(Damaged.size()));
    }

    // The loading error reaches the error display; image, picture and status stay.
    void assignUnreadable() {
        QFETCH(QString, Name);
        QFETCH(QByteArray, Content);
        TTestDialogs Answers;
        const std::string Bmp = *FFolder / Name.toStdString();
        if (!Content.isEmpty())
            WriteFileBytes(Bmp, TBytes(Content.begin(), Content.end()));
        const auto Window = NewWindow();
        Window->OpenFile(WriteFile("face.pcx", Ramp8(6, 2)));
        // The QImage shares its data until one side changes, so this copy keeps the picture as it
        // was before the failed import.
        const QImage Shown = Child<TImage>(Window, "Image1")->Bitmap().Image();
        Answers.OpenAnswers = {Q(Bmp)};

        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();

        QCOMPARE(Answers.Errors.size(), 1);
        QVERIFY(!Answers.Errors.first().Text.isEmpty());
        // These two kinds of damage have texts of their own; for the other rows it is enough that
        // some text is shown.
        if (Name == QStringLiteral("cut.bmp"))
            QCOMPARE(Answers.Errors.first().Text, QString::fromLatin1(kBitmapCutShortText));
        if (Name == QStringLiteral("damaged.png"))
            QCOMPARE(Answers.Errors.first().Text, QString::fromLatin1(kPngDamagedText));
        QCOMPARE(Answers.Errors.first().Parent.data(), Window.get());
        QCOMPARE(Window->StatusText(), QStringLiteral("6x2 8 bits"));
        QCOMPARE(Child<TImage>(Window, "Image1")->Bitmap().Image(), Shown);
        // SavedBytes() takes a reference that is not const, hence the cast. Its result shows that
        // pixels and palette are still those of the opened file, which the status alone would not
        // tell.
        QCOMPARE(SavedBytes(const_cast<THMM3PCXImage&>(Window->PCXImage())), Ramp8(6, 2));
    }

    // ---- PNG: "Save as PNG..." and "Assign Bitmap..." of a PNG ------------------------

    void saveAsPng_data() {
        QTest::addColumn<bool>("EightBit");
        QTest::addColumn<QString>("Chosen");
        QTest::newRow("8-bit, no extension") << true << "out";
        QTest::newRow("24-bit, other extension") << false << "out.bmp";
    }

    // The image's own form: an 8-bit image as an indexed PNG of its palette and indices,
    // a 24-bit one as an RGB PNG; the chosen name ends in .png.
    void saveAsPng() {
        QFETCH(bool, EightBit);
        QFETCH(QString, Chosen);
        TTestDialogs Answers;
        const QString Folder = Q(FFolder->Path());
        const auto Window = NewWindow();
        Window->OpenFile(WriteFile("Face.pcx", EightBit ? Ramp8(5, 3) : Ramp24(5, 3)));
        Answers.SaveAnswers = {Folder + Chosen};

        Child<QPushButton>(Window, "sbtnSaveAsPng")->click();

        QCOMPARE(Answers.ErrorTexts(), QStringList());
        QCOMPARE(Answers.SaveRequests.size(), 1);
        const TFileDialogOptions& Asked = Answers.SaveRequests.first();
        QCOMPARE(Asked.InitialDir, Folder);
        // The dialog suggests the name of the image file with the new extension and keeps its
        // upper-case letter.
        QCOMPARE(Asked.FileName, QStringLiteral("Face.png"));
        QCOMPARE(Asked.Filter, QStringLiteral("PNG image (*.png)"));
        QCOMPARE(Asked.DefaultSuffix, QStringLiteral("png"));
        QVERIFY(Asked.ConfirmOverwrite);
        QVERIFY(!QFile::exists(Folder + Chosen));
        const TBytes Png = ReadFileBytes(*FFolder / "out.png");
        // The first chunk of a PNG is its header. In it, colour type 3 means indexed and 2 means
        // RGB, both with 8 bits per sample here.
        QVERIFY(PngChunks(Png).front().second == PngIhdr(5, 3, 8, EightBit ? 3 : 2));
        const THMM3PCXImage& Image = Window->PCXImage();
        // PixelDataSize is 15 for the 5 x 3 image at 8 bits and 45 at 24 bits. Comparing the raw
        // bytes shows that an 8-bit image was exported with its own indices and not with newly
        // assigned ones.
        const TBytes Pixels(Image.Pixels, Image.Pixels + Image.PixelDataSize);
        QVERIFY(PngPixelBytes(Png, 5, 3, EightBit ? 1 : 3) == Pixels);
        QCOMPARE(Window->StatusText(), QStringLiteral("5x3 %1 bits").arg(EightBit ? 8 : 24));
    }

    void saveAsPngOfNoImageAsksNothing() {
        TTestDialogs Answers;
        const auto Window = NewWindow();
        Window->OpenFile(WriteFile("broken.pcx", BytesOf("no image in here")));
        // Without an image there is nothing to save, so the click must end before a name is asked
        // for.
        Child<QPushButton>(Window, "sbtnSaveAsPng")->click();
        QCOMPARE(Answers.SaveRequests.size(), 0);
        QCOMPARE(FolderNames(FFolder->Path()), std::vector<std::string>{"broken.pcx"});
    }

    void pngRoundTrip_data() {
        QTest::addColumn<bool>("EightBit");
        QTest::newRow("8-bit") << true;
        QTest::newRow("24-bit") << false;
    }

    // Exported as PNG and assigned back, then saved: the PCX file is what it was.
    void pngRoundTrip() {
        QFETCH(bool, EightBit);
        TTestDialogs Answers;
        TBytes Original = EightBit ? Ramp8(7, 5) : Ramp24(7, 5);
        const std::string Path = WriteFile("face.pcx", Original);
        const QString Png = Q(*FFolder / "face.png");
        const auto Window = NewWindow();
        Window->OpenFile(Path);
        Answers.SaveAnswers = {Png};
        Answers.OpenAnswers = {Png};

        // The order matters: the import reads the file that the export has just written, and
        // "Save" then writes the image that came from the PNG and not the one opened.
        Child<QPushButton>(Window, "sbtnSaveAsPng")->click();
        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();
        Child<QPushButton>(Window, "sbtnMake")->click();

        QCOMPARE(Answers.ErrorTexts(), QStringList());
        // The export holds no transparency, so the import has nothing to report.
        QCOMPARE(Answers.Messages.size(), 0);
        QCOMPARE(Window->StatusText(), QStringLiteral("7x5 %1 bits").arg(EightBit ? 8 : 24));
        QVERIFY(ReadFileBytes(Path) == Original);
    }

    void assignPng_data() {
        QTest::addColumn<int>("ColourType");
        QTest::addColumn<int>("BitDepth");
        QTest::addColumn<QString>("Status");
        QTest::addColumn<bool>("Warned");
        // The PNG standard numbers the colour types 0 for grey, 2 for RGB, 3 for indexed and 6 for
        // RGB with alpha. A grey image becomes 24 bits although it would fit into 8, because just
        // the indexed form brings a palette.
        QTest::newRow("indexed 4-bit") << 3 << 4 << "3x2 8 bits" << false;
        QTest::newRow("grey 8-bit") << 0 << 8 << "3x2 24 bits" << false;
        QTest::newRow("RGB 16-bit") << 2 << 16 << "3x2 24 bits" << false;
        QTest::newRow("RGBA, one pixel see-through") << 6 << 8 << "3x2 24 bits" << true;
    }

    // A PNG of any kind, made by another writer: an indexed one keeps its indices and
    // palette; the window shows the image and says when transparency was dropped.
    void assignPng() {
        QFETCH(int, ColourType);
        QFETCH(int, BitDepth);
        QFETCH(QString, Status);
        QFETCH(bool, Warned);
        TTestDialogs Answers;
        TPngSpec S;
        S.ColourType = ColourType;
        S.BitDepth = BitDepth;
        S.Width = 3;
        S.Height = 2;
        S.Samples = PngSamples(S, 5);
        if (ColourType == 6)
            for (size_t i = 3; i < S.Samples.size(); i += 4)
                S.Samples[i] = i == 7 ? 0 : 255;
        // Four bits address 16 entries. The largest factor is 15 and gives 0xE1D2C3, so no channel
        // carries into the next and entry i is (15i, 14i, 13i), as the palette check below
        // expects.
        for (int i = 0; ColourType == 3 && i < 16; ++i)
            S.Palette.push_back(0x0F0E0Du * static_cast<uint32_t>(i));
        const std::string Path = WriteFile("face.pcx", Ramp8(4, 4));
        Answers.OpenAnswers = {Q(WriteFile("in.png", PngBytes(S)))};
        const auto Window = NewWindow();
        Window->OpenFile(Path);

        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();

        QCOMPARE(Answers.ErrorTexts(), QStringList());
        QCOMPARE(Window->StatusText(), Status);
        QCOMPARE(Answers.Messages.size(), Warned ? 1 : 0);
        if (Warned)
            QVERIFY(Answers.Messages.first().Text.contains(QStringLiteral("not opaque")));
        const THMM3PCXImage& Image = Window->PCXImage();
        for (int p = 0; p < 6; ++p) {
            const int C = S.Channels();
            const auto Sample = [&](int c) {
                // The samples lie pixel after pixel with C values each. At 16 bits the expected
                // value is the upper byte, so 0x1234 becomes 0x12; transparency does not change
                // the expected colour, since the fourth sample is not read.
                const uint16_t V = S.Samples[static_cast<size_t>(p * C + c)];
                return static_cast<uint8_t>(BitDepth == 16 ? V >> 8 : V);
            };
            if (ColourType == 3) {
                // Compares the stored index and not the colour, since a palette in another order
                // could show the same picture.
                QCOMPARE(int(Image.Pixels[p]), int(S.Samples[static_cast<size_t>(p)]));
                continue;
            }
            const TPCXColor Expected = ColourType == 0 ? TPCXColor{Sample(0), Sample(0), Sample(0)}
                                                       : TPCXColor{Sample(0), Sample(1), Sample(2)};
            // The image is 3 wide, so p = 4 is the pixel in column 1 of row 1.
            QVERIFY(PixelColor(Image, p % 3, p / 3) == Expected);
        }
        // The PNG defines 16 colours and the image has 256 entries; the remaining ones must be
        // black and not left at what the image opened before had there.
        if (ColourType == 3)
            for (int i = 0; i < 256; ++i)
                QVERIFY(Image.Palette[i] == (i < 16 ? TPCXColor{static_cast<uint8_t>(15 * i),
                                                                static_cast<uint8_t>(14 * i),
                                                                static_cast<uint8_t>(13 * i)}
                                                    : TPCXColor{0, 0, 0}));
        // The window shows the image it now holds.
        CompareShownPicture(*Window, Image, ChosenZoom(ZoomBox(Window)));
        // The import changes the image in memory only, so the window has to count as modified.
        QVERIFY(Window->isWindowModified());
    }

    // A window whose file held no image takes a bitmap and saves it over that file.
    void assignIntoEmptyWindowThenSave() {
        TTestDialogs Answers;
        const std::string Path = WriteFile("broken.pcx", BytesOf("no image in here"));
        const auto Window = NewWindow();
        // Returns without an error and leaves an empty window that still knows its file name,
        // which "Save" uses below.
        Window->OpenFile(Path);
        QVERIFY(Window->PCXImage().IsEmpty());
        Answers.OpenAnswers = {Q(WriteFile("in.bmp", Bmp(24, 3, 2, {}, [](int x, int y) {
                                               return static_cast<uint32_t>(x * 0x40 + y * 0x4000);
                                           })))};

        Child<QPushButton>(Window, "sbtnAssignBitmap")->click();
        Child<QPushButton>(Window, "sbtnMake")->click();

        QCOMPARE(Answers.ErrorTexts(), QStringList());
        THMM3PCXImage Saved;
        Saved.LoadFromFile(Path);
        QCOMPARE(Saved.PixelFormat, pcx24bit);
        QCOMPARE(Saved.Width, 3);
        QCOMPARE(Saved.Height, 2);
        // At (2, 1) the bitmap holds 2 * 0x40 + 0x4000 = 0x004080: red 0, green 0x40, blue 0x80.
        // The pixel lies in the last column of the last row, so mirrored rows or exchanged
        // channels would give another colour.
        QVERIFY(PixelColor(Saved, 2, 1) == (TPCXColor{0, 0x40, 0x80}));
    }

    // ---- closing ------------------------------------------------------------------

    void closingFreesTheWindow() {
        QMdiArea Area;
        Area.show();
        const std::string Path = WriteFile("face.pcx", Ramp8(4, 4));
        // A plain pointer, because closing destroys the window; a unique_ptr would delete it a
        // second time.
        auto* Window = new TfrmChildPCXImage(&Area);
        // The global pointer tracks the object and becomes null when it is destroyed, which lets
        // the test see the deletion without touching the window again.
        frmChildPCXImage = Window;
        Window->OpenFile(Path);
        // Not saved: the question is answered Discard.
        Child<QPushButton>(Window, "sbtnChangePixelFormat")->click();
        QCOMPARE(Area.subWindowList().size(), 1);
        QVERIFY(Window->isVisible());

        TTestDialogs Answers;
        Answers.SaveChoices = {TSaveChoice::scDiscard};
        // Closes the sub-window around the image window, as its close button would. close()
        // returns true because the answer Discard lets the closing go on.
        QVERIFY(Window->parentWidget()->close());
        // The deletion is posted as an event for later. No event loop runs in the test to deliver
        // it, so it is sent by hand before the checks; Window must not be used after this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Answers.SaveChangesRequests.size(), 1);

        QVERIFY(frmChildPCXImage.isNull());
        QVERIFY(Area.subWindowList().isEmpty());
        // Discard has written nothing: the file is still the 8-bit one although the image in the
        // window was at 24 bits.
        QCOMPARE(ReadFileBytes(Path), Ramp8(4, 4));
    }
};

// Supplies main() with an application object, which widgets need, and runs the slots of the class.
// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included below,
// where the class is known.
QTEST_MAIN(TImageWindowTest)
#include "tst_ufrmChildPCXImage.moc"
