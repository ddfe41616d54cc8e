// The archive browser's preview pane: pictures (PCX 8 and 24-bit, PNG) with their pixels,
// a DEF's first group playing, Windows-1252 text, a WAV tone with its duration and its
// play/stop button, damaged WAV headers, the hex view and its 64 KiB cut, the pause while
// a load or "Make" runs, hiding the pane (remembered for new browsers), and the column
// header's size label when the splitter moves.
#include "BrowserRows.h"
#include "DefWriter.h"
#include "Find.h"
#include "Jobs.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "../ArchiveImages.h"
#include "../BmpTestImages.h"
#include "../PCXTestImages.h"
#include "imaging/DefImage.h"
#include "model/archives/DataFile.h"
#include "model/datafiles/WaveHeader.h"
#include "windows/browser/preview/PreviewImageView.h"
#include "windows/browser/preview/PreviewPane.h"
#include "windows/browser/preview/SoundPreview.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/shared/Settings.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace varnholt;
using namespace varnholt::test;

namespace {

// A WAV file image: a RIFF header, the chunks given, in order.
struct TChunk {
    std::string Id;
    TBytes Body;
    int64_t Listed = -1; // the size the chunk header states; -1: the body's
};

void PutUInt16(TBytes& Bytes, uint16_t Value) {
    Bytes.push_back(static_cast<uint8_t>(Value));
    Bytes.push_back(static_cast<uint8_t>(Value >> 8));
}

TBytes FormatBody(uint16_t Channels, uint32_t Rate, uint16_t Bits, uint16_t Tag = 1) {
    TBytes Body;
    const auto Align = static_cast<uint16_t>(Channels * Bits / 8);
    PutUInt16(Body, Tag);
    PutUInt16(Body, Channels);
    PutInt32(Body, static_cast<int32_t>(Rate));
    PutInt32(Body, static_cast<int32_t>(Rate * Align));
    PutUInt16(Body, Align);
    PutUInt16(Body, Bits);
    return Body;
}

TBytes WaveBytes(const std::vector<TChunk>& Chunks, const std::string& Riff = "RIFF",
                 const std::string& Wave = "WAVE") {
    TBytes Bytes;
    PutBytes(Bytes, Riff);
    PutInt32(Bytes, 0); // the RIFF size: readers do not trust it, nor does this one
    PutBytes(Bytes, Wave);
    for (const TChunk& Chunk : Chunks) {
        PutBytes(Bytes, Chunk.Id);
        PutInt32(Bytes,
                 static_cast<int32_t>(Chunk.Listed >= 0 ? Chunk.Listed
                                                        : static_cast<int64_t>(Chunk.Body.size())));
        Bytes.insert(Bytes.end(), Chunk.Body.begin(), Chunk.Body.end());
        if (Chunk.Body.size() % 2 != 0)
            Bytes.push_back(0);
    }
    return Bytes;
}

// A 440 Hz sine tone of Seconds, 22050 Hz, 16-bit mono.
TBytes ToneSamples(double Seconds) {
    TBytes Samples;
    const int Count = static_cast<int>(std::lround(Seconds * 22050));
    for (int i = 0; i < Count; ++i)
        PutUInt16(Samples, static_cast<uint16_t>(static_cast<int16_t>(
                               8000 * std::sin(2 * M_PI * 440 * i / 22050.0))));
    return Samples;
}

TBytes Tone(double Seconds) {
    return WaveBytes({{"fmt ", FormatBody(1, 22050, 16)}, {"data", ToneSamples(Seconds)}});
}

TBytes PngBytes(const QImage& Image) {
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    return TBytes(Png.begin(), Png.end());
}

// 3 frames of distinct pixels on a 24 x 16 canvas in group 7, after an empty group 2.
TTestDef ThreeFrameDef() {
    TTestDef Def;
    Def.Width = 24;
    Def.Height = 16;
    Def.Palette = RampPalette();
    TTestDefGroup Group{7, {}};
    for (uint32_t i = 0; i < 3; ++i)
        Group.Frames.push_back({"f" + std::to_string(i) + ".pcx", i + 1, 10, 8,
                                static_cast<int32_t>(2 + 4 * i), 3, SamplePixels(10, 8, i + 20)});
    Def.Groups.push_back({2, {}});
    Def.Groups.push_back(Group);
    return Def;
}

QImage Rgb(const QImage& Image) {
    return Image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

Q_DECLARE_METATYPE(TBytes)

class TPreviewPaneTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    std::vector<QPointer<QWidget>> FWindows;

    // A shown browser, 900 pixels wide, on a LOD of Entries.
    TfrmMDIChildFiles* Browser(const std::vector<TLodEntry>& Entries) {
        auto* Window = new TfrmMDIChildFiles(nullptr, &THMM3DataFile::Create);
        FWindows.emplace_back(Window);
        Window->Archive()->TempPath = *FFolder / "Temp/";
        Window->resize(900, 420);
        Window->show();
        const std::string Path = *FFolder / ("archive" + std::to_string(FWindows.size()) + ".lod");
        WriteFileBytes(Path, BuildLod(Entries));
        LoadAndWait(Window, Path);
        return Window;
    }

    // The browser on one entry, selected.
    TfrmMDIChildFiles* Showing(const std::string& Name, const TBytes& Data) {
        TfrmMDIChildFiles* Window = Browser({{Name, Data}});
        SelectRow(Window, 0);
        return Window;
    }

    static QString Page(const QObject* Window) {
        return Child<QStackedWidget>(Window, "stkPreview")->currentWidget()->objectName();
    }
    static QString Info(const QObject* Window) {
        const QLabel* Label = Child<QLabel>(Window, "lbPreviewInfo");
        return Label->isHidden() ? QString() : Label->text();
    }
    static QImage Picture(const QObject* Window) {
        return Child<TPreviewImageView>(Window, "imgPreview")->Picture();
    }
    static QString Message(const QObject* Window) {
        return Child<QLabel>(Window, "lbPreviewMessage")->text();
    }
    static QString HexText(const QObject* Window) {
        return Child<QPlainTextEdit>(Window, "memPreviewHex")->toPlainText();
    }

private slots:
    // Every test keeps its settings in a configuration folder of its own.
    void init() {
        FFolder = std::make_unique<TScratchFolder>();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*FFolder / "config"));
    }

    void cleanup() {
        for (const QPointer<QWidget>& Window : FWindows)
            delete Window.data();
        FWindows.clear();
        FFolder.reset();
    }

    // ---- pictures ---------------------------------------------------------------

    void picturesShowTheirPixels_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<TBytes>("Data");
        QTest::addColumn<QImage>("Expected");
        QTest::addColumn<QString>("Line");

        const TPCXPalette Palette = RampPalette();
        const TBytes Indices = {0, 1, 2, 250, 128, 255};
        QImage Eight(3, 2, QImage::Format_RGB32);
        for (int i = 0; i < 6; ++i) {
            const TPCXColor C = Palette[Indices[static_cast<size_t>(i)]];
            Eight.setPixel(i % 3, i / 3, qRgb(C.Red, C.Green, C.Blue));
        }
        QTest::newRow("PCX 8-bit")
            << "eight.pcx" << PCX8(3, 2, Indices, Palette) << Eight << "3x2 8 bits";

        QImage TwentyFour(2, 2, QImage::Format_RGB32);
        TwentyFour.setPixel(0, 0, qRgb(10, 20, 30));
        TwentyFour.setPixel(1, 0, qRgb(200, 0, 100));
        TwentyFour.setPixel(0, 1, qRgb(0, 255, 0));
        TwentyFour.setPixel(1, 1, qRgb(255, 255, 255));
        QTest::newRow("PCX 24-bit")
            << "true.PCX"
            << PCX24(2, 2, {{10, 20, 30}, {200, 0, 100}, {0, 255, 0}, {255, 255, 255}})
            << TwentyFour << "2x2 24 bits";

        QImage Png(5, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                Png.setPixel(x, y, qRgb(40 * x, 80 * y, 7));
        QTest::newRow("PNG") << "shot.png" << PngBytes(Png) << Png << "5x3 24 bits";

        // BMP files say the depth they were stored at, which Qt's picture does not keep.
        const std::vector<uint32_t> Table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        QImage Four(3, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                Four.setPixel(x, y, 0xFF000000 | Table[static_cast<size_t>((x + y) % 4)]);
        QTest::newRow("BMP 4-bit")
            << "icon.bmp" << Bmp(4, 3, 2, Table, [](int x, int y) { return (x + y) % 4; }) << Four
            << "3x2 4 bits";
        const uint32_t Fives[] = {0x7C00, 0x03E0, 0x001F, 0x7FFF}; // red, green, blue, white
        QImage Sixteen(2, 2, QImage::Format_RGB32);
        Sixteen.setPixel(0, 0, qRgb(255, 0, 0));
        Sixteen.setPixel(1, 0, qRgb(0, 255, 0));
        Sixteen.setPixel(0, 1, qRgb(0, 0, 255));
        Sixteen.setPixel(1, 1, qRgb(255, 255, 255));
        QTest::newRow("BMP 16-bit")
            << "HIGH.BMP" << Bmp(16, 2, 2, {}, [&](int x, int y) { return Fives[y * 2 + x]; })
            << Sixteen << "2x2 16 bits";
    }

    void picturesShowTheirPixels() {
        QFETCH(QString, Name);
        QFETCH(TBytes, Data);
        QFETCH(QImage, Expected);
        QFETCH(QString, Line);
        TfrmMDIChildFiles* Window = Showing(Name.toStdString(), Data);
        QCOMPARE(Page(Window), QStringLiteral("imgPreview"));
        QCOMPARE(Rgb(Picture(Window)), Expected);
        QCOMPARE(Info(Window), Line);
    }

    // A picture larger than the pane is scaled down to fit it; a small one keeps its size.
    void picturesFitWithoutGrowing() {
        QImage Large(1200, 900, QImage::Format_RGB32);
        Large.fill(Qt::darkCyan);
        QImage Small(20, 10, QImage::Format_RGB32);
        Small.fill(Qt::yellow);
        TfrmMDIChildFiles* Window =
            Browser({{"large.png", PngBytes(Large)}, {"small.png", PngBytes(Small)}});
        const auto* View = Child<TPreviewImageView>(Window, "imgPreview");
        SelectRow(Window, 0);
        QVERIFY(View->PictureRect().width() <= View->width());
        QVERIFY(View->PictureRect().height() <= View->height());
        QVERIFY(View->PictureRect().width() < 1200);
        QCOMPARE(qRound(View->PictureRect().width() * 0.75), View->PictureRect().height());
        SelectRow(Window, 1);
        QCOMPARE(View->PictureRect().size(), QSize(20, 10));
    }

    // ---- DEF sprites ------------------------------------------------------------

    // The first group that holds frames plays: the frames follow each other, each drawn
    // as the sprite window draws it.
    void spriteFramesAdvance() {
        const TTestDef Fixture = ThreeFrameDef();
        TfrmMDIChildFiles* Window = Showing("walk.def", DefBytes(Fixture));
        QCOMPARE(Page(Window), QStringLiteral("imgPreview"));
        THMM3DefFile Def;
        Def.LoadFromBytes(DefBytes(Fixture));
        const std::vector<TDefFrame>& Frames = Def.Groups[1].Frames;
        QCOMPARE(Picture(Window), DefFrameImage(Def, Frames[0]));
        QCOMPARE(Info(Window), QStringLiteral("Group 7: frame 1 of 3; canvas 24x16"));
        QTRY_COMPARE_WITH_TIMEOUT(Info(Window),
                                  QStringLiteral("Group 7: frame 2 of 3; canvas 24x16"), 2000);
        QCOMPARE(Picture(Window), DefFrameImage(Def, Frames[1]));
        QTRY_COMPARE_WITH_TIMEOUT(Info(Window),
                                  QStringLiteral("Group 7: frame 1 of 3; canvas 24x16"), 2000);
        QCOMPARE(Picture(Window), DefFrameImage(Def, Frames[0]));
    }

    // A file named .def that is no DEF shows as bytes, with the reader's reason.
    void damagedSpriteShowsBytes() {
        TfrmMDIChildFiles* Window = Showing("broken.def", BytesOf("no sprite at all"));
        QCOMPARE(Page(Window), QStringLiteral("memPreviewHex"));
        QVERIFY2(Info(Window).contains(QStringLiteral("16 bytes")), qPrintable(Info(Window)));
        QVERIFY(Info(Window).count(QLatin1Char('\n')) == 1); // the reason, then the size
    }

    // A DEF of 950 bytes that declares a 16384 x 16384 canvas is refused, naming the limit
    // (filling its canvas took 20 s); a canvas larger than the pane draws is refused with
    // its own limit, and so are frames holding more pixels than the pane decodes; one as
    // large as the pane draws is shown, all without holding the window for long.
    void largeSpriteCanvasesAreBounded() {
        TTestDef Def;
        Def.Width = Def.Height = 16384;
        Def.Groups = {{0, {{"f", 0, 2, 2, 0, 0, {1, 2, 3, 4}}}}};
        TBytes Implausible = DefBytes(Def);
        Implausible.resize(950, 0);
        Def.Width = Def.Height = 2048;
        const TBytes TooLarge = DefBytes(Def);
        Def.Width = Def.Height = 1024;
        // Frames that together hold more than the pane decodes: 17 of 1024 x 1024, each
        // its own (stored once per content), in encoding 1 so that the file stays small.
        TTestDef Many = Def;
        Many.Groups = {{0, {}}};
        for (uint8_t i = 0; i < 17; ++i) {
            TDefSpriteFrame Frame{"f", 1, 1024, 1024, 0, 0, TBytes(1024 * 1024, 0)};
            Frame.Pixels[0] = static_cast<uint8_t>(i + 1);
            Many.Groups[0].Frames.push_back(std::move(Frame));
        }
        const struct {
            const char* Name;
            TBytes Data;
            const char* Page;
            const char* Message;
        } Cases[] = {
            {"huge.def", Implausible, "memPreviewHex",
             "can plausibly hold (at most 4194304 pixels)"},
            {"large.def", TooLarge, "memPreviewHex",
             "The canvas of 2048x2048 pixels is too large to preview (at most 1048576 pixels)"},
            {"many.def", DefBytes(Many), "memPreviewHex",
             "too many to preview (at most 16777216 pixels)"},
            {"fits.def", DefBytes(Def), "imgPreview", "canvas 1024x1024"}};
        for (const auto& Case : Cases) {
            TfrmMDIChildFiles* Window = Browser({{Case.Name, Case.Data}});
            QElapsedTimer Clock;
            Clock.start();
            SelectRow(Window, 0);
            const qint64 Elapsed = Clock.elapsed();
            QCOMPARE(Page(Window), QString::fromLatin1(Case.Page));
            QVERIFY2(Info(Window).contains(QString::fromLatin1(Case.Message)),
                     qPrintable(Info(Window)));
            QVERIFY2(Elapsed < 2000, qPrintable(QString::number(Elapsed)));
            qInfo("%s shown in %lld ms", Case.Name, static_cast<long long>(Elapsed));
        }
    }

    // ---- text -------------------------------------------------------------------

    void textInWindows1252() {
        TBytes Data = BytesOf("Gold: ");
        for (int Byte = 0x80; Byte <= 0xFF; ++Byte)
            Data.push_back(static_cast<uint8_t>(Byte));
        TfrmMDIChildFiles* Window = Showing("notes.txt", Data);
        QCOMPARE(Page(Window), QStringLiteral("memPreviewText"));
        const auto* Memo = Child<QPlainTextEdit>(Window, "memPreviewText");
        QVERIFY(Memo->isReadOnly());
        QCOMPARE(Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        const QString Text = Memo->toPlainText();
        QCOMPARE(Text.size(), qsizetype(6 + 128));
        QCOMPARE(Text.left(6), QStringLiteral("Gold: "));
        QCOMPARE(Text[6 + 0x00], QChar(0x20AC)); // 0x80: the euro sign
        QCOMPARE(Text[6 + 0x1F], QChar(0x0178)); // 0x9F: Y with diaeresis
        QCOMPARE(Text[6 + 0x69], QChar(0x00E9)); // 0xE9: e with acute
        QCOMPARE(Text[6 + 0x7F], QChar(0x00FF)); // 0xFF: y with diaeresis
    }

    // A text longer than the pane reads shows its first MiB, and says so. Its one line is
    // not wrapped (which would take the editor most of a minute); ordinary lines are.
    void longTextIsCut() {
        TBytes Data(TPreviewPane::TextLimit + 10, 'a');
        TfrmMDIChildFiles* Window = Showing("long.txt", Data);
        const auto* Memo = Child<QPlainTextEdit>(Window, "memPreviewText");
        QCOMPARE(Memo->toPlainText().size(), qsizetype(TPreviewPane::TextLimit));
        QCOMPARE(Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(Info(Window), QStringLiteral("The first 1 048 576 of 1 048 586 bytes"));
    }

    // ---- WAV sounds ---------------------------------------------------------------

    // The duration comes from the header; the button plays and stops, the play state
    // ends by itself after the sound, and a change of selection or closing stops it.
    void toneDurationAndPlayStop() {
        TfrmMDIChildFiles* Window = Browser(
            {{"tone.wav", Tone(1.5)}, {"short.wav", Tone(0.2)}, {"other.txt", BytesOf("x")}});
        SelectRow(Window, 0);
        QCOMPARE(Page(Window), QStringLiteral("pnlPreviewSound"));
        QCOMPARE(Child<QLabel>(Window, "lbDuration")->text(), QStringLiteral("Duration 0:01.50"));
        QCOMPARE(Info(Window), QStringLiteral("22050 Hz, 16 bits, mono"));
        auto* Play = Child<QPushButton>(Window, "sbtnPlay");
        auto* Sound = Child<TSoundPreview>(Window, "pnlPreviewSound");
        QCOMPARE(Play->text(), QStringLiteral("Play"));
        Play->click();
        QCOMPARE(Play->text(), QStringLiteral("Stop"));
        QVERIFY(Sound->Playing());
        Play->click();
        QCOMPARE(Play->text(), QStringLiteral("Play"));
        QVERIFY(!Sound->Playing());

        // Another entry: the sound stops.
        Play->click();
        QVERIFY(Sound->Playing());
        SelectRow(Window, 2);
        QVERIFY(!Sound->Playing());
        QCOMPARE(Page(Window), QStringLiteral("memPreviewText"));

        // A short sound ends by itself, with or without a device to hear it on.
        SelectRow(Window, 1);
        QCOMPARE(Child<QLabel>(Window, "lbDuration")->text(), QStringLiteral("Duration 0:00.20"));
        Play->click();
        QVERIFY(Sound->Playing());
        QTRY_VERIFY_WITH_TIMEOUT(!Sound->Playing(), 3000);
        QCOMPARE(Play->text(), QStringLiteral("Play"));

        // Closing the window stops the sound at once.
        Play->click();
        QVERIFY(Sound->Playing());
        QVERIFY(Window->close());
        QVERIFY(!Sound->Playing());
    }

    void waveHeaders_data() {
        QTest::addColumn<TBytes>("Data");
        QTest::addColumn<QString>("Error"); // empty: reads
        QTest::addColumn<double>("Seconds");
        QTest::addColumn<bool>("CutShort");
        const TBytes Format = FormatBody(2, 8000, 8); // 16,000 bytes a second
        const TBytes Second(16000, 0x80);
        QTest::newRow("stereo 8-bit")
            << WaveBytes({{"fmt ", Format}, {"data", Second}}) << QString() << 1.0 << false;
        QTest::newRow("odd chunk before the format is padded")
            << WaveBytes({{"LIST", BytesOf("abc")}, {"fmt ", Format}, {"data", Second}})
            << QString() << 1.0 << false;
        QTest::newRow("format chunk longer than 16 bytes")
            << WaveBytes({{"fmt ",
                           [&] {
                               TBytes Long = Format;
                               Long.insert(Long.end(), {0, 0});
                               return Long;
                           }()},
                          {"data", Second}})
            << QString() << 1.0 << false;
        QTest::newRow("data cut short counts what is there")
            << WaveBytes({{"fmt ", Format}, {"data", TBytes(8000, 0x80), 16000}}) << QString()
            << 0.5 << true;
        QTest::newRow("not RIFF") << WaveBytes({{"fmt ", Format}, {"data", Second}}, "RIFX")
                                  << "not a WAV sound" << 0.0 << false;
        QTest::newRow("not WAVE") << WaveBytes({{"fmt ", Format}, {"data", Second}}, "RIFF", "AVI ")
                                  << "not a WAV sound" << 0.0 << false;
        QTest::newRow("shorter than the RIFF header")
            << TBytes{'R', 'I', 'F', 'F', 0, 0} << "not a WAV sound" << 0.0 << false;
        QTest::newRow("chunk past the end")
            << WaveBytes({{"LIST", BytesOf("ab"), 0x7FFFFFF0}, {"fmt ", Format}})
            << "chunk \"LIST\" runs past the end" << 0.0 << false;
        QTest::newRow("format too short") << WaveBytes({{"fmt ", TBytes(12, 1)}, {"data", Second}})
                                          << "format chunk is too short" << 0.0 << false;
        QTest::newRow("no channels")
            << WaveBytes({{"fmt ", FormatBody(0, 11025, 8)}, {"data", Second}})
            << "states no channels" << 0.0 << false;
        QTest::newRow("no format chunk")
            << WaveBytes({{"data", Second}}) << "no format chunk" << 0.0 << false;
        QTest::newRow("no data chunk")
            << WaveBytes({{"fmt ", Format}}) << "no data chunk" << 0.0 << false;
    }

    // The header reader, and what the pane shows: the sound, or the bytes with the reason.
    void waveHeaders() {
        QFETCH(TBytes, Data);
        QFETCH(QString, Error);
        QFETCH(double, Seconds);
        QFETCH(bool, CutShort);
        TMemoryStream Stream;
        Stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
        TfrmMDIChildFiles* Window = Showing("sound.wav", Data);
        if (Error.isEmpty()) {
            const TWaveInfo Wave = ReadWaveInfo(Stream);
            QCOMPARE(Wave.Seconds(), Seconds);
            QCOMPARE(Wave.CutShort, CutShort);
            QCOMPARE(Page(Window), QStringLiteral("pnlPreviewSound"));
            QCOMPARE(Info(Window).contains(QStringLiteral("holds less sound")), CutShort);
            return;
        }
        try {
            ReadWaveInfo(Stream);
            QFAIL("the header was read");
        } catch (const EWaveError& Raised) {
            QVERIFY2(QString::fromStdString(Raised.what()).contains(Error), Raised.what());
        }
        QCOMPARE(Page(Window), QStringLiteral("memPreviewHex"));
        QVERIFY2(Info(Window).contains(Error), qPrintable(Info(Window)));
    }

    // ---- the hex view -----------------------------------------------------------

    void hexViewOfUnknownFiles() {
        TBytes Long(70000);
        for (size_t i = 0; i < Long.size(); ++i)
            Long[i] = static_cast<uint8_t>(i);
        TfrmMDIChildFiles* Window =
            Browser({{"table.bin", Long}, {"tiny.xyz", BytesOf("Hi\x01there, world!!!!")}});

        SelectRow(Window, 0);
        QCOMPARE(Page(Window), QStringLiteral("memPreviewHex"));
        QVERIFY(Child<QPlainTextEdit>(Window, "memPreviewHex")->isReadOnly());
        const QStringList Lines = HexText(Window).split(QLatin1Char('\n'));
        QCOMPARE(Lines.size(), qsizetype(4096)); // 64 KiB of 16-byte lines
        QCOMPARE(Lines[0], QStringLiteral("00000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D "
                                          "0E 0F  ................"));
        QCOMPARE(Lines[2], QStringLiteral("00000020  20 21 22 23 24 25 26 27  28 29 2A 2B 2C 2D "
                                          "2E 2F   !\"#$%&'()*+,-./"));
        QVERIFY(Lines.last().startsWith(QStringLiteral("0000FFF0  F0 F1")));
        QCOMPARE(Info(Window), QStringLiteral("The first 65 536 of 70 000 bytes"));

        // A short last line keeps its characters in their column.
        SelectRow(Window, 1);
        const QStringList Short = HexText(Window).split(QLatin1Char('\n'));
        QCOMPARE(Short.size(), qsizetype(2));
        QCOMPARE(Short[1], QStringLiteral("00000010  21 21 21") + QString(42, QLatin1Char(' ')) +
                               QStringLiteral("!!!"));
        QCOMPARE(Short[0].indexOf(QLatin1String("Hi.there")),
                 Short[1].indexOf(QLatin1String("!!!")));
        QCOMPARE(Info(Window), QStringLiteral("19 bytes"));
    }

    // A PCX entry that holds no image of the game shows its bytes and says why.
    void unreadablePictureShowsBytes() {
        TfrmMDIChildFiles* Window = Showing("bad.pcx", BytesOf("not an image"));
        QCOMPARE(Page(Window), QStringLiteral("memPreviewHex"));
        QCOMPARE(Info(Window), QStringLiteral("Not a PCX image of the game.\n12 bytes"));
    }

    // ---- selection, operations, hiding ----------------------------------------------

    void noSelectionShowsAMessage() {
        TfrmMDIChildFiles* Window = Browser({{"a.txt", BytesOf("a")}});
        QCOMPARE(Page(Window), QStringLiteral("lbPreviewMessage"));
        QVERIFY(!Message(Window).isEmpty());
        SelectRow(Window, 0);
        QCOMPARE(Page(Window), QStringLiteral("memPreviewText"));
        EntryList(Window)->clearSelection();
        QCOMPARE(Page(Window), QStringLiteral("lbPreviewMessage"));
    }

    // While "Make" runs, a new selection is not decoded: a message shows instead, and the
    // selection shows once "Make" has ended.
    void nothingDecodedWhileBusy() {
        TfrmMDIChildFiles* Window =
            Browser({{"a.txt", BytesOf("a")}, {"face.pcx", PCX24(1, 1, {{1, 2, 3}})}});
        SelectRow(Window, 0);
        THeldJob Held(Window->Jobs(), THeldJob::First());
        Child<QPushButton>(Window, "sbtnMake")->click();
        QVERIFY(Held.WaitUntilHeld());
        SelectRow(Window, 1);
        const QString PageWhileBusy = Page(Window);
        const QImage PictureWhileBusy = Picture(Window);
        Held.Release();
        QVERIFY(WaitForJob(Window));
        QCOMPARE(PageWhileBusy, QStringLiteral("lbPreviewMessage"));
        QVERIFY(PictureWhileBusy.isNull());
        QVERIFY(!Window->Busy());
        QCOMPARE(Page(Window), QStringLiteral("imgPreview"));
        QCOMPARE(Rgb(Picture(Window)).pixel(0, 0), qRgb(1, 2, 3));
    }

    // An entry that no window opens shows in the pane on a double click, which brings a
    // hidden pane into view; a sound plays; the frame's status bar says what happened.
    void doubleClickShowsInThePane_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<TBytes>("Data");
        QTest::addColumn<QString>("ShownPage");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("WAV") << "tone.wav" << Tone(1.5) << "pnlPreviewSound"
                             << "Playing \"tone.wav\" in the preview pane";
        QTest::newRow("PNG") << "map.png" << PngBytes(QImage(4, 3, QImage::Format_RGB32))
                             << "imgPreview"
                             << "\"map.png\" is shown in the preview pane";
        QTest::newRow("video") << "intro.bik" << BytesOf("BIKi video frames") << "memPreviewHex"
                               << "No window shows \"intro.bik\": the preview pane shows its bytes";
    }
    void doubleClickShowsInThePane() {
        QFETCH(QString, Name);
        QFETCH(TBytes, Data);
        QFETCH(QString, ShownPage);
        QFETCH(QString, Expected);
        TTestDialogs Dialogs;
        SetPreviewPaneVisible(false);
        TfrmMDIChildFiles* Window =
            Browser({{"notes.txt", BytesOf("x")}, {Name.toStdString(), Data}});
        QMainWindow Frame; // where the browser's status text goes
        Frame.setCentralWidget(Window);
        QStatusBar* Status = Frame.statusBar();
        Frame.show();
        int Opened = 0;
        Window->OnOpenEntry = [&](THMM3CustomArchive&, const std::string&, THMM3ArchiveEntry&) {
            ++Opened;
        };
        QListView* List = EntryList(Window);
        const int Row = static_cast<int>(RowTexts(Window).indexOf(Name));
        SelectRow(Window, Row);

        QTest::mouseDClick(List->viewport(), Qt::LeftButton, {},
                           List->visualRect(RowAt(Window, Row)).center());

        QCOMPARE(Opened, 0);
        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        QVERIFY(Child<TPreviewPane>(Window, "pnlPreview")->isVisible());
        QVERIFY(Child<QPushButton>(Window, "sbtnPreview")->isChecked());
        QCOMPARE(Page(Window), ShownPage);
        QCOMPARE(Status->currentMessage(), Expected);
        QCOMPARE(Child<TSoundPreview>(Window, "pnlPreviewSound")->Playing(),
                 ShownPage == QStringLiteral("pnlPreviewSound"));

        // An entry with a window of its own still goes to the frame.
        SelectRow(Window, static_cast<int>(RowTexts(Window).indexOf(QStringLiteral("notes.txt"))));
        QTest::keyClick(List, Qt::Key_Return);
        QCOMPARE(Opened, 1);
    }

    // The tool button hides the pane; the choice holds for the next browser, and a hidden
    // pane decodes nothing.
    void hidingIsRemembered() {
        QVERIFY(PreviewPaneVisible());
        TfrmMDIChildFiles* First = Browser({{"face.pcx", PCX24(1, 1, {{1, 2, 3}})}});
        auto* Toggle = Child<QPushButton>(First, "sbtnPreview");
        QCOMPARE(Toggle->text(), QStringLiteral("Preview"));
        QVERIFY(Toggle->isChecked());
        QVERIFY(Child<TPreviewPane>(First, "pnlPreview")->isVisible());
        Toggle->click();
        QVERIFY(!Child<TPreviewPane>(First, "pnlPreview")->isVisible());
        QVERIFY(!PreviewPaneVisible());
        SelectRow(First, 0);
        QVERIFY(Picture(First).isNull());

        TfrmMDIChildFiles* Second = Browser({{"face.pcx", PCX24(1, 1, {{1, 2, 3}})}});
        QVERIFY(!Child<QPushButton>(Second, "sbtnPreview")->isChecked());
        QVERIFY(!Child<TPreviewPane>(Second, "pnlPreview")->isVisible());
        SelectRow(Second, 0);
        Child<QPushButton>(Second, "sbtnPreview")->click();
        QVERIFY(Child<TPreviewPane>(Second, "pnlPreview")->isVisible());
        QCOMPARE(Page(Second), QStringLiteral("imgPreview")); // shown at once
        QVERIFY(PreviewPaneVisible());

        TfrmMDIChildFiles* Third = Browser({});
        QVERIFY(Child<QPushButton>(Third, "sbtnPreview")->isChecked());
    }

    // Moving the splitter moves the header's size label with the list's right edge, and
    // hides it once the list is narrower than the size column needs.
    void sizeLabelFollowsTheSplitter() {
        TfrmMDIChildFiles* Window = Browser({{"a.txt", BytesOf("a")}});
        auto* Splitter = Child<QSplitter>(Window, "splBrowser");
        const auto* Header = Child<QWidget>(Window, "Panel1");
        const auto* Label = Child<QLabel>(Window, "lbSize");
        for (const int ListWidth : {500, 300, 150, 400}) {
            Splitter->setSizes({ListWidth, 900 - ListWidth});
            QCoreApplication::processEvents();
            QCOMPARE(Label->x(), Header->contentsRect().width() - Label->width() - 5);
            QCOMPARE(Label->isVisible(), EntryList(Window)->width() >= 200);
        }
    }

    // At its minimum width the window keeps the list's size column beside the pane, and
    // every tool button whole; without the pane the minimum is what the list alone needs.
    void minimumWidthMakesRoomForThePane() {
        TfrmMDIChildFiles* Window = Browser({{"a.txt", BytesOf("a")}});
        const int WithPane = Window->minimumWidth();
        Window->resize(WithPane, 420);
        QCoreApplication::processEvents();
        QVERIFY(Child<QLabel>(Window, "lbSize")->isVisible());
        QVERIFY(Child<TPreviewPane>(Window, "pnlPreview")->width() > 0);
        const QPushButton* Toggle = Child<QPushButton>(Window, "sbtnPreview");
        QVERIFY(Toggle->geometry().right() < Window->width());
        QVERIFY(Toggle->width() >= Toggle->fontMetrics().horizontalAdvance(Toggle->text()));
        QVERIFY(Child<QLabel>(Window, "lbCount")->x() > Toggle->geometry().right());
        Child<QPushButton>(Window, "sbtnPreview")->click();
        QVERIFY(Window->minimumWidth() < WithPane);
    }
};

QTEST_MAIN(TPreviewPaneTest)
#include "tst_PreviewPane.moc"
