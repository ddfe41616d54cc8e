// The high-score window: its controls, filling the grids from a file, the conversions of
// "Make" with their fallbacks and limits, the byte-exact rewrite, the open in-place
// editor, failures in opening and saving, and closing without "Make".
#include "Bands.h"
#include "Find.h"
#include "OwnedWindow.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TextFit.h"

#include "model/datafiles/HiScoreFile.h"
#include "windows/files/ufrmChildHiScore.h"
#include "windows/shared/ErrorDisplay.h"

#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>
#include <cstddef>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

// One record as the tests spell it, turned into bytes by RecordBytes. Every member has a default,
// so TRecordBytes{} stands for an all-zero record and a short initializer such as {"Andr", "x"}
// leaves the four numbers at 0. The initializers rely on the member order: HiScore comes before
// Days, although the grid shows Days first.
struct TRecordBytes {
    std::string Player; // bytes; longer than 41 fills the field without a zero
    std::string Map;
    uint32_t HiScore = 0;
    uint32_t Days = 0;
    uint32_t Heroes = 0;
    uint32_t Reserved = 0;
};

// Lays a record out as the file holds it: 41 bytes of Player, 43 of Map, then four 32-bit numbers,
// 100 bytes in all. HiScore therefore starts at offset 41 + 43 = 84, Days at 88, Heroes at 92 and
// Reserved at 96; makeWithoutEditsRewritesTheFile computes its positions from this.
TBytes RecordBytes(const TRecordBytes& R) {
    TBytes B;
    PutField(B, R.Player, 41);
    PutField(B, R.Map, 43);
    // The cast only hands the 32 bits on: 0xFFFFFFFF goes in as -1 and is stored as the same four
    // bytes.
    for (uint32_t V : {R.HiScore, R.Days, R.Heroes, R.Reserved})
        PutInt32(B, static_cast<int32_t>(V));
    return B;
}

// Two tables of eleven records; records not given are zero.
TBytes HiScoreBytes(const std::vector<TRecordBytes>& Company,
                    const std::vector<TRecordBytes>& Standart) {
    TBytes B;
    // Company comes first, so its records start at 0 and those of Standart at 11 * 100 = 1100; the
    // whole file is 2200 bytes.
    for (const auto* Table : {&Company, &Standart})
        for (size_t i = 0; i < 11; ++i) {
            // A list shorter than eleven is filled up with zero records, and entries past the
            // eleventh are ignored, so the result has the same size whatever is passed.
            const TBytes R = RecordBytes(i < Table->size() ? (*Table)[i] : TRecordBytes{});
            B.insert(B.end(), R.begin(), R.end());
        }
    return B;
}

// Sample records that survive "Make" unchanged. Sandro's four numbers all differ, so a mixed-up
// column shows. Gelu sits exactly on the HiScore limit of 32767 and has all bits of Reserved set,
// which must show as 4294967295 and not as -1.
const TRecordBytes kSandro{"Sandro", "Dragon's Blood", 500, 77, 3, 9};
const TRecordBytes kGelu{"Gelu", "Liberation", 32767, 1, 8, 0xFFFFFFFF};

// Overwrites four bytes in place and does not grow the vector, so Pos + 4 must not exceed its
// size.
void PutInt32At(TBytes& Bytes, size_t Pos, int32_t Value) {
    TBytes Field;
    PutInt32(Field, Value);
    std::copy(Field.begin(), Field.end(), Bytes.begin() + static_cast<std::ptrdiff_t>(Pos));
}

// Turns a path held as bytes into a QString by the file system's encoding, for Qt calls and for
// comparing with the text of messages.
QString Q(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

} // namespace

// Qt Test runs each private slot as a test, apart from init and cleanup, which surround every run,
// and the slots ending in _data, which supply the rows for the test of the same name. The helpers
// stand above "private slots" so that they are not run as tests.
class THiScoreWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

    // Puts the bytes into this test's own folder and returns the path. The folder is created in
    // init, so this can only be called while a test runs.
    std::string WriteHiScore(const TBytes& Bytes) {
        const std::string Path = *FFolder / "hiscore.dat";
        WriteFileBytes(Path, Bytes);
        return Path;
    }

    static std::unique_ptr<TfrmMDIHiScore> NewWindow() { return OwnedWindow<TfrmMDIHiScore>(); }

    // Any name but "Company" yields the Standart grid, so a misspelt table name would not be
    // noticed here.
    static TStringGrid* Grid(TfrmMDIHiScore& Window, const QString& Table) {
        return Table == "Company" ? Child<TStringGrid>(&Window, "sgCompany")
                                  : Child<TStringGrid>(&Window, "sgStandart");
    }

    // Key presses and focus need an active window, so the editor tests call this first. QVERIFY
    // returns only from this helper: if activation fails, the test is marked as failed but its
    // remaining lines still run.
    static void Activate(QWidget& Window) {
        Window.show();
        QApplication::setActiveWindow(&Window);
        QVERIFY(QTest::qWaitForWindowActive(&Window));
    }

private slots:
    // A fresh folder for every test and every data row, so that no file written by "Make" reaches
    // the next one.
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    // Runs after failed tests too. The folder goes first, because a failing QVERIFY returns at
    // once; the check then catches an override cursor that was set during the test and not
    // restored.
    void cleanup() {
        FFolder.reset();
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // ---- the controls ---------------------------------------------------------

    void controls() {
        const auto Window = NewWindow();
        Window->show();
        QCOMPARE(Window->objectName(), QStringLiteral("frmMDIHiScore"));
        QCOMPARE(Window->windowTitle(), QStringLiteral("frmMDIHiScore"));
        QVERIFY(GrownFrom(Window->rect(), QRect(0, 0, 662, 305)));
        // Remembered here and compared below, to show that the checks in between did not change
        // the window's width.
        const int Width = Window->width();
        auto* Tools = Child<QFrame>(Window, "pnlTools");
        auto* Make = Child<QPushButton>(Window, "sbtnMake");
        auto* Pages = Child<QTabWidget>(Window, "pcMain");
        // The tool bar on top, the pages below it to the bottom, whatever the font.
        QCOMPARE(Pages->parentWidget(), Window.get());
        const QString Bands = BandsProblem(Window.get(), {Tools, Pages});
        QVERIFY2(Bands.isEmpty(), qPrintable(Bands));
        QCOMPARE(Make->text(), QStringLiteral("Make"));
        QVERIFY(GrownFrom(Make->geometry(), QRect(7, 2, 57, 22)));
        QCOMPARE(Make->parentWidget(), Tools);
        QVERIFY2(CutTexts(Tools).isEmpty(), qPrintable(CutTexts(Tools).join(';')));
        QCOMPARE(Width, Window->width());
        QCOMPARE(Pages->count(), 2);
        QCOMPARE(Pages->tabText(0), QStringLiteral("Company"));
        QCOMPARE(Pages->tabText(1), QStringLiteral("Standart"));
        QCOMPARE(Pages->widget(0), Child<QWidget>(Window, "tsCompany"));
        QCOMPARE(Pages->widget(1), Child<QWidget>(Window, "tsStandart"));
        QCOMPARE(Pages->currentIndex(), 0);
        QCOMPARE(Child<QTableWidget>(Window, "sgCompany")->parentWidget(), Pages->widget(0));
        QCOMPARE(Child<QTableWidget>(Window, "sgStandart")->parentWidget(), Pages->widget(1));
        QVERIFY(!Make->isEnabled()); // nothing loaded yet

        // In grid order, with Days before HiScore, the reverse of their order in the file. Column
        // 0 has no title.
        const QStringList Titles = {"", "Player", "Map", "Days", "HiScore", "Heroes", "Reserved"};
        const int Widths[] = {25, 166, 185, 60, 66, 65, 64};
        for (const QString Table : {"Company", "Standart"}) {
            // The local variable hides the method of the same name, hence the qualified call.
            TStringGrid* Grid = THiScoreWindowTest::Grid(*Window, Table);
            QCOMPARE(Grid->columnCount(), 7);
            // One title row and eleven records: record i is shown in row i + 1. The titles are
            // ordinary cells of row 0, which is why Cells(Col, 0) reads them.
            QCOMPARE(Grid->rowCount(), 12);
            QCOMPARE(Grid->rowHeight(5), 21);
            QVERIFY(Grid->showGrid());
            QCOMPARE(Grid->selectionMode(), QAbstractItemView::ContiguousSelection);
            for (int Col = 0; Col < 7; ++Col) {
                QCOMPARE(Grid->columnWidth(Col), Widths[Col]);
                QCOMPARE(Grid->Cells(Col, 0), Titles[Col]);
            }
            for (int Row = 0; Row < 12; ++Row)
                for (int Col = 0; Col < 7; ++Col) {
                    // Row 0 and column 0 act as a frame: their cells can be neither edited nor
                    // selected, while all others can be both.
                    const bool Fixed = Row == 0 || Col == 0;
                    QCOMPARE(Grid->item(Row, Col)->flags().testFlag(Qt::ItemIsEditable), !Fixed);
                    QCOMPARE(Grid->item(Row, Col)->flags().testFlag(Qt::ItemIsSelectable), !Fixed);
                    if (Row > 0)
                        QCOMPARE(Grid->Cells(Col, Row), QString());
                }
            // The first cell that can be edited is current from the start, not the corner cell at
            // 0, 0.
            QCOMPARE(Grid->currentRow(), 1);
            QCOMPARE(Grid->currentColumn(), 1);
        }
    }

    // ---- opening ----------------------------------------------------------------

    void openFile() {
        // Both names fill their fields with no terminating zero, so reading must stop at the end
        // of the field: a Player read too far would run into the Map. The numbers lie at or above
        // 2^31, except Reserved, and must show without a sign.
        TRecordBytes Long{std::string(41, 'P'), std::string(43, 'M'), 0xFFFFFFFF,
                          0x80000000,           4294967295u,          12};
        // Windows-1252 bytes: e acute, right single quote, and 0x81, which it leaves undefined.
        TRecordBytes Accents{"Andr\xE9", "Tarnum\x92s Realm\x81", 1, 2, 3, 4};
        // The zero record between Accents and Gelu must keep its place as row 2 and not be
        // skipped; Gelu then appears in row 3.
        const std::string Path = WriteHiScore(HiScoreBytes({kSandro, Long}, {Accents, {}, kGelu}));
        const auto Window = NewWindow();
        Window->show();

        Window->OpenFile(Q(Path));

        QCOMPARE(Window->FileName(), Path);
        QVERIFY(Child<QPushButton>(Window, "sbtnMake")->isEnabled());
        const struct {
            // The cells are listed in grid order: Sandro's 500, 77, 3, 9 from the file appear as
            // "77", "500", "3", "9".
            const char* Table;
            int Row;
            QStringList Cells; // columns 1 to 6
        } Expected[] = {
            {"Company", 1, {"Sandro", "Dragon's Blood", "77", "500", "3", "9"}},
            {"Company",
             2,
             {QString(41, 'P'), QString(43, 'M'), "2147483648", "4294967295", "4294967295", "12"}},
            {"Company", 3, {"", "", "0", "0", "0", "0"}},
            {"Standart",
             1,
             {QStringLiteral("Andr\u00e9"), QStringLiteral("Tarnum\u2019s Realm\u0081"), "2", "1",
              "3", "4"}},
            {"Standart", 2, {"", "", "0", "0", "0", "0"}},
            {"Standart", 3, {"Gelu", "Liberation", "1", "32767", "8", "4294967295"}},
            {"Standart", 11, {"", "", "0", "0", "0", "0"}},
        };
        for (const auto& Row : Expected) {
            TStringGrid* Grid = THiScoreWindowTest::Grid(*Window, Row.Table);
            for (int Col = 1; Col <= 6; ++Col)
                QCOMPARE(Grid->Cells(Col, Row.Row), Row.Cells[Col - 1]);
            QCOMPARE(Grid->Cells(0, Row.Row), QString());
        }
        QCOMPARE(Child<TStringGrid>(Window, "sgCompany")->Cells(1, 0), QStringLiteral("Player"));
    }

    // The file cannot be opened: the error passes on, the grids keep their titles and
    // empty cells, and "Make" is not offered, so it cannot write a file it never read.
    void openError() {
        // Has to exist before the failure, since it collects the errors that would otherwise be
        // shown to the user, and the checks below count them.
        TTestDialogs Answers;
        // Only the path is made up; no file is written, and that is what makes the opening fail.
        const std::string Path = *FFolder / "hiscore.dat";
        const auto Window = NewWindow();
        Window->show();

        QVERIFY(!RunGuarded(Window.get(), [&] { Window->OpenFile(Path); }));

        QCOMPARE(Answers.Errors.size(), 1);
        QVERIFY(Answers.Errors.first().Text.contains(Q(Path)));
        // The name is kept although nothing was read, so "Make" would have a path to write to. The
        // disabled button is what prevents it.
        QCOMPARE(Window->FileName(), Path);
        QCOMPARE(Child<TStringGrid>(Window, "sgCompany")->Cells(4, 0), QStringLiteral("HiScore"));
        for (int Row = 1; Row < 12; ++Row)
            for (int Col = 0; Col < 7; ++Col) {
                QCOMPARE(Child<TStringGrid>(Window, "sgCompany")->Cells(Col, Row), QString());
                QCOMPARE(Child<TStringGrid>(Window, "sgStandart")->Cells(Col, Row), QString());
            }
        QVERIFY(!Child<QPushButton>(Window, "sbtnMake")->isEnabled());
        // Even with text in the grid, click() on a disabled button does nothing: no file appears
        // at the path and no second error is reported.
        Child<TStringGrid>(Window, "sgCompany")->SetCells(1, 1, QStringLiteral("Typed"));
        Child<QPushButton>(Window, "sbtnMake")->click();
        QVERIFY(!PathExists(Path));
        QCOMPARE(Answers.Errors.size(), 1);
    }

    // ---- "Make" -------------------------------------------------------------------

    void make_data() {
        QTest::addColumn<QString>("Table");
        QTest::addColumn<int>("Col");
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("Shown"); // the cell after Make
        // Record 0 of each table holds Sandro: HiScore 500, Days 77, Heroes 3, Reserved 9.
        QTest::newRow("HiScore above the limit") << "Company" << 4 << "32768"
                                                 << "32767";
        // A negative number is taken as its unsigned 32-bit value: -5 becomes 4294967291, which is
        // above the limit and so ends as 32767, not as 0 or as the old 500.
        QTest::newRow("negative HiScore") << "Standart" << 4 << "-5"
                                          << "32767";
        QTest::newRow("HiScore at the limit") << "Company" << 4 << "32767"
                                              << "32767";
        QTest::newRow("HiScore 0") << "Standart" << 4 << "0"
                                   << "0";
        // A leading $ marks hexadecimal, and the case of the digits does not matter: 7 * 256 + 15
        // * 16 + 15 = 2047.
        QTest::newRow("HiScore in hexadecimal") << "Company" << 4 << "$7fF"
                                                << "2047";
        // Days and Heroes have no limit of their own, so -1 is stored with all 32 bits set and
        // comes back as 4294967295.
        QTest::newRow("Days -1") << "Company" << 3 << "-1"
                                 << "4294967295";
        QTest::newRow("Heroes -1") << "Standart" << 5 << "-1"
                                   << "4294967295";
        // Hexadecimal text may use all 32 bits, so 2^31 is accepted in this form, while large
        // decimal text is not; see "Heroes beyond 32 bits".
        QTest::newRow("Heroes 0x80000000") << "Company" << 5 << "0x80000000"
                                           << "2147483648";
        QTest::newRow("Days with leading spaces") << "Company" << 3 << "  +12"
                                                  << "12";
        // Text that does not convert falls back to the value the record already holds, here
        // Sandro's 77, not to 0.
        QTest::newRow("empty Days") << "Standart" << 3 << ""
                                    << "77";
        QTest::newRow("Days of letters") << "Company" << 3 << "many"
                                         << "77";
        // Spaces are skipped before a number but not after it, so the whole text is rejected and
        // 77 returns.
        QTest::newRow("Days with a trailing space") << "Company" << 3 << "12 "
                                                    << "77";
        // Decimal text is read as a signed number, and 4294967295 exceeds 2147483647, so the
        // stored 3 stays. The same value can be entered as -1.
        QTest::newRow("Heroes beyond 32 bits") << "Standart" << 5 << "4294967295"
                                               << "3";
        QTest::newRow("empty HiScore") << "Company" << 4 << ""
                                       << "500";
        // Names are cut to the full width of the field, 41 bytes for Player and 43 for Map, with
        // no byte kept for a terminating zero.
        QTest::newRow("Player of 50 characters")
            << "Company" << 1 << QString(50, 'x') << QString(41, 'x');
        QTest::newRow("Map of 50 characters")
            << "Standart" << 2 << QString(50, 'y') << QString(43, 'y');
        // Names have no fallback: an empty text is valid and clears the field.
        QTest::newRow("empty Player") << "Standart" << 1 << ""
                                      << "";
        // The Cyrillic letter has no place in Windows-1252 and becomes a question mark, while e
        // acute and the euro sign are kept.
        QTest::newRow("Player outside the code page")
            << "Company" << 1 << QStringLiteral("\u0416ak \u00e9\u20ac")
            << QStringLiteral("?ak \u00e9\u20ac");
        // The cell takes the typed text, but "Make" does not carry it into the record, so the
        // reload brings back 9.
        QTest::newRow("Reserved is not written") << "Company" << 6 << "1234"
                                                 << "9";
    }

    void make() {
        QFETCH(QString, Table);
        QFETCH(int, Col);
        QFETCH(QString, Typed);
        QFETCH(QString, Shown);
        // Both tables start with the same records, so the table left alone can serve as the
        // reference for the edited one at the end.
        const std::string Path = WriteHiScore(HiScoreBytes({kSandro, kGelu}, {kSandro, kGelu}));
        const auto Window = NewWindow();
        Window->show();
        Window->OpenFile(Path);
        TStringGrid* Edited = Grid(*Window, Table);
        TStringGrid* Other = Edited == Child<TStringGrid>(Window, "sgCompany")
                                 ? Child<TStringGrid>(Window, "sgStandart")
                                 : Child<TStringGrid>(Window, "sgCompany");

        // SetCells and Cells take the column first and then the row; row 1 is record 0.
        Edited->SetCells(Col, 1, Typed);
        Child<QPushButton>(Window, "sbtnMake")->click();

        // "Make" reloads the grids after saving, so the cell shows the converted value and not
        // what was typed.
        QCOMPARE(Edited->Cells(Col, 1), Shown);
        // The file holds what the grids show now: a second window reads the same.
        const auto Reader = NewWindow();
        Reader->OpenFile(Path);
        for (int Row = 1; Row < 12; ++Row)
            for (int C = 1; C < 7; ++C) {
                QCOMPARE(Child<TStringGrid>(Reader, "sgCompany")->Cells(C, Row),
                         Child<TStringGrid>(Window, "sgCompany")->Cells(C, Row));
                QCOMPARE(Child<TStringGrid>(Reader, "sgStandart")->Cells(C, Row),
                         Child<TStringGrid>(Window, "sgStandart")->Cells(C, Row));
            }
        // Nothing else changed: both tables held the same records, and still do but for
        // the edited cell.
        for (int Row = 1; Row < 12; ++Row)
            for (int C = 1; C < 7; ++C)
                if (Row != 1 || C != Col)
                    QCOMPARE(Edited->Cells(C, Row), Other->Cells(C, Row));
    }

    // Names typed wider than their columns: after "Make" the columns have grown to them
    // and the window with the columns, so that every column is in view.
    void makeKeepsEveryColumnInView() {
        const std::string Path = WriteHiScore(HiScoreBytes({kSandro, kGelu}, {kSandro, kGelu}));
        // The area is made wide enough for the window to grow to its columns; in a narrow one the
        // last check could not hold.
        QMdiArea Area;
        Area.resize(1800, 700);
        Area.show();
        // Created inside the area instead of through NewWindow, so that parentWidget() is the
        // sub-window whose geometry is checked below.
        auto* Window = new TfrmMDIHiScore(&Area);
        Window->OpenFile(Path);
        TStringGrid* Company = Grid(*Window, "Company");
        // 40 and 42 characters stay within the fields of 41 and 43 bytes, so nothing is cut, and W
        // is among the widest letters.
        Company->SetCells(1, 1, QString(40, 'W'));
        Company->SetCells(2, 2, QString(42, 'W'));

        Child<QPushButton>(Window, "sbtnMake")->click();

        QCOMPARE(Company->Cells(1, 1), QString(40, 'W'));
        for (const char* Table : {"Company", "Standart"}) {
            TStringGrid* Shown = Grid(*Window, Table);
            // The page has to be the current one, because a page that is not shown need not have
            // been laid out at its final size.
            Window->findChild<QTabWidget*>("pcMain")->setCurrentWidget(Shown->parentWidget());
            // Column positions are relative to the scrolled view; at 0 they count from the grid's
            // left edge, so the sum below is the column's true right edge.
            QCOMPARE(Shown->horizontalScrollBar()->value(), 0);
            for (int Col = 0; Col < Shown->columnCount(); ++Col)
                QVERIFY2(Shown->columnViewportPosition(Col) + Shown->columnWidth(Col) <=
                             Shown->viewport()->width(),
                         qPrintable(QStringLiteral("%1 column %2").arg(Table).arg(Col)));
        }
        QVERIFY(Area.viewport()->rect().contains(Window->parentWidget()->geometry()));
    }

    // Without edits, "Make" rewrites the file byte for byte, except that a HiScore above
    // 32767 becomes 32767 and the bytes after a name's terminating zero become zero. Days
    // and Heroes of 2^31 and above do not convert back and keep their stored values.
    void makeWithoutEditsRewritesTheFile() {
        // Picks the values that could be lost on the way through text: a HiScore above the limit,
        // numbers of 2^31 and more, names without a terminating zero, and bytes such as 0x81 that
        // Windows-1252 leaves undefined.
        TBytes Original = HiScoreBytes(
            {kSandro,
             {"Catherine", "Long Live the King", 40000, 0x80000001, 0xFFFFFFFF, 0xDEADBEEF}},
            {kGelu,
             {std::string(41, 'Q'), std::string(43, 'R'), 0x7FFFFFFF, 5, 6, 7},
             {"Andr\xE9\x92\x81", "\x80"}});
        // Bytes after the names' zeros, as a game might leave them.
        Original[10] = 'z';      // Company record 0, after "Sandro"
        // Map starts at 41 and "Dragon's Blood" has 14 characters, so its zero is at 55, and byte
        // 61 lies behind it.
        Original[41 + 20] = 'w'; // after "Dragon's Blood"
        const std::string Path = WriteHiScore(Original);
        // Copied after the two stray bytes are set, so the lines below list every difference that
        // "Make" is allowed to produce.
        TBytes Expected = Original;
        Expected[10] = 0;
        Expected[61] = 0;
        // One record of 100 bytes plus the 84 bytes of the two names gives offset 184; for
        // Standart the 1100 bytes of the first table are added, giving 1284.
        PutInt32At(Expected, 100 + 84, 32767);        // Company record 1: 40000
        PutInt32At(Expected, 1100 + 100 + 84, 32767); // Standart record 1: 0x7FFFFFFF
        const auto Window = NewWindow();
        Window->show();
        Window->OpenFile(Path);

        Child<QPushButton>(Window, "sbtnMake")->click();

        QCOMPARE(ReadFileBytes(Path), Expected);
    }

    // Text typed into the open in-place editor counts, although the editor never lost
    // the focus; the editor then shows the value that was written.
    void makeTakesTheOpenEditorsText() {
        const std::string Path = WriteHiScore(HiScoreBytes({kSandro}, {}));
        const auto Window = NewWindow();
        Window->OpenFile(Path);
        Activate(*Window);
        TStringGrid* Grid = Child<TStringGrid>(Window, "sgCompany");
        Grid->setFocus();
        // Qt's setCurrentCell takes the row first: this is row 1, column 4, the cell that Cells(4,
        // 1) reads.
        Grid->setCurrentCell(1, 4);
        auto* Editor = qobject_cast<QLineEdit*>(Grid->indexWidget(Grid->currentIndex()));
        QVERIFY2(Editor != nullptr, "the current cell shows its editor");
        QCOMPARE(Editor->text(), QStringLiteral("500"));

        Editor->selectAll();
        QTest::keyClicks(Editor, "40000");
        QCOMPARE(Grid->Cells(4, 1), QStringLiteral("500")); // not committed yet
        // click() presses the button without moving the focus, so the editor gets no focus loss
        // that would commit its text. "Make" itself has to fetch it.
        Child<QPushButton>(Window, "sbtnMake")->click();

        // Reads the file through the model class and not through a window, so the saved number is
        // checked apart from what the grid displays.
        THHM3HiScoreFile Saved;
        Saved.LoadFromFile(Path);
        QCOMPARE(Saved.Company[0].HiScore, 32767u);
        QCOMPARE(Grid->Cells(4, 1), QStringLiteral("32767"));
        // Looked up again instead of reusing the first pointer, since reloading the grids may have
        // replaced the editor.
        auto* Open = qobject_cast<QLineEdit*>(Grid->indexWidget(Grid->currentIndex()));
        QVERIFY(Open != nullptr);
        QCOMPARE(Open->text(), QStringLiteral("32767"));
    }

    // The editor stays in the current cell: Enter commits the text and leaves the editor
    // open; moving to another cell takes the editor along.
    void editorAlwaysShown() {
        const std::string Path = WriteHiScore(HiScoreBytes({kSandro, kGelu}, {}));
        const auto Window = NewWindow();
        Window->OpenFile(Path);
        Activate(*Window);
        TStringGrid* Grid = Child<TStringGrid>(Window, "sgCompany");
        Grid->setFocus();
        Grid->setCurrentCell(1, 3);
        auto* Editor = qobject_cast<QLineEdit*>(Grid->indexWidget(Grid->currentIndex()));
        QVERIFY(Editor != nullptr);
        Editor->selectAll();
        QTest::keyClicks(Editor, "88");
        QTest::keyClick(Editor, Qt::Key_Return);
        // The QTRY macros process events until the condition holds or time runs out, because the
        // commit and the reopening of the editor may take place only in the event loop.
        QTRY_COMPARE(Grid->Cells(3, 1), QStringLiteral("88"));
        QTRY_VERIFY(Grid->indexWidget(Grid->currentIndex()) != nullptr);

        // Sent to whatever widget has the focus, as a real key press would be, so the test does
        // not depend on the old editor still existing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(Grid->currentRow(), 2);
        auto* Below = qobject_cast<QLineEdit*>(Grid->indexWidget(Grid->currentIndex()));
        QVERIFY(Below != nullptr);
        // Row 2 holds Gelu, whose Days are 1, so the editor has taken up the new cell's text and
        // not kept the 88.
        QCOMPARE(Below->text(), QStringLiteral("1"));
        // The title row cannot be entered.
        Grid->setCurrentCell(1, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(Grid->currentRow(), 1);
        // Home must not lead into the untitled column 0 either.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QVERIFY(Grid->currentColumn() >= 1);
    }

    // The file cannot be written: the error is shown, the records already hold the
    // grids' values, and the grids are not reloaded.
    void makeSaveError() {
        TTestDialogs Answers;
        const std::string Path = WriteHiScore(HiScoreBytes({kSandro}, {}));
        const auto Window = NewWindow();
        Window->show();
        Window->OpenFile(Path);
        QVERIFY(QFile::remove(Q(Path)));
        // A folder at the path makes opening it for writing fail without relying on access rights,
        // which some accounts can bypass.
        QVERIFY(QDir().mkpath(Q(Path))); // the file's place is taken by a folder
        Child<TStringGrid>(Window, "sgCompany")->SetCells(4, 1, QStringLiteral("40000"));

        Child<QPushButton>(Window, "sbtnMake")->click();

        QCOMPARE(Answers.Errors.size(), 1);
        QVERIFY(Answers.Errors.first().Text.contains(Q(Path)));
        // The cell still shows 40000 while the record already holds 32767: the values are
        // converted before the file is written, and the reload that would show the limit happens
        // only after a successful save.
        QCOMPARE(Child<TStringGrid>(Window, "sgCompany")->Cells(4, 1), QStringLiteral("40000"));
        QCOMPARE(Window->HiScoreFile().Company[0].HiScore, 32767u);
        QVERIFY(Window->isVisible());
        // The button stays enabled, so saving can be tried again once the cause is gone.
        QVERIFY(Child<QPushButton>(Window, "sbtnMake")->isEnabled());
    }

    // ---- closing ------------------------------------------------------------------

    void closingWithoutMakeLeavesTheFile() {
        const TBytes Original = HiScoreBytes({kSandro}, {kGelu});
        const std::string Path = WriteHiScore(Original);
        QMdiArea Area;
        Area.show();
        // QPointer turns null when the window is destroyed, which lets the test tell a deleted
        // window from one that is merely hidden.
        QPointer<TfrmMDIHiScore> Window = new TfrmMDIHiScore(&Area);
        QVERIFY(Window->isVisible());
        Window->OpenFile(Path);
        // This unsaved edit is what makes closing ask about changes; the answer prepared below
        // discards it.
        Child<TStringGrid>(Window, "sgCompany")->SetCells(4, 1, QStringLiteral("1"));

        TTestDialogs Answers;
        Answers.SaveChoices = {TSaveChoice::scDiscard};
        QVERIFY(Window->parentWidget()->close());
        // Objects released with deleteLater go only when their deferred-delete events are
        // delivered, and no event loop runs here, so the events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Answers.SaveChangesRequests.size(), 1);

        QVERIFY(Window.isNull());
        QVERIFY(Area.subWindowList().isEmpty());
        QCOMPARE(ReadFileBytes(Path), Original);
    }

    // ---- a file of another size than a high-score file ---------------------------------

    void fileOfAnotherSize_data() {
        QTest::addColumn<int>("Size");
        QTest::addColumn<QString>("Warning"); // empty: none
        QTest::newRow("100 bytes")
            << 100
            << "This file is 100 bytes long, but a high-score file is 2200 bytes long: it may "
               "not be one. What it lacks shows as empty records.";
        QTest::newRow("empty") << 0
                               << "This file is 0 bytes long, but a high-score file is 2200 "
                                  "bytes long: it may not be one. What it lacks shows as empty "
                                  "records.";
        QTest::newRow("2201 bytes")
            << 2201
            << "This file is 2201 bytes long, but a high-score file is 2200 bytes long: it may "
               "not be one. Only its first 2200 bytes are shown.";
        // The only size that opens without a warning and lets "Make" write without asking.
        QTest::newRow("2200 bytes") << 2200 << "";
    }

    void fileOfAnotherSize() {
        QFETCH(int, Size);
        QFETCH(QString, Warning);
        TTestDialogs Answers;
        TBytes Original(static_cast<size_t>(Size));
        // A repeating pattern (5, 18, 31 and so on, modulo 256) instead of zeros, so that an
        // unwanted rewrite shows up in the comparison with Original.
        for (size_t i = 0; i < Original.size(); ++i)
            Original[i] = static_cast<uint8_t>(i * 13 + 5);
        const std::string Path = WriteHiScore(Original);
        const auto Window = NewWindow();
        Window->show();
        Window->OpenFile(Path);
        // isHidden() reports the label's own state and, unlike isVisible(), does not depend on
        // whether its parents are shown.
        QCOMPARE(Child<QLabel>(Window, "lbWarning")->isHidden(), Warning.isEmpty());
        QCOMPARE(Child<QLabel>(Window, "lbWarning")->text(), Warning);
        // Opening reports the odd size only in the label; no dialog interrupts.
        QVERIFY(Answers.Messages.isEmpty() && Answers.Errors.isEmpty());

        Answers.Confirms = {false};
        Child<QPushButton>(Window, "sbtnMake")->click();
        if (Warning.isEmpty()) {
            QCOMPARE(Answers.ConfirmRequests.size(), 0);
            // Only the size is compared, because "Make" may change bytes of this pattern, for
            // example by limiting a HiScore above 32767.
            QCOMPARE(ReadFileBytes(Path).size(), size_t(2200));
            return;
        }
        QCOMPARE(Answers.ConfirmRequests.size(), 1);
        QCOMPARE(Answers.ConfirmRequests[0].Text,
                 QStringLiteral("\"%1\" is %2 bytes long, not the 2200 bytes of a high-score "
                                "file. Make replaces it with a high-score file of the records "
                                "shown. Replace it?")
                     .arg(Q(Path))
                     .arg(Size));
        QCOMPARE(Answers.ConfirmRequests[0].Parent.data(), Window.get());
        QCOMPARE(ReadFileBytes(Path), Original); // declined: untouched

        Answers.Confirms = {true};
        Child<QPushButton>(Window, "sbtnMake")->click();
        // The requests add up over the test: the one that was declined and this one.
        QCOMPARE(Answers.ConfirmRequests.size(), 2);
        // The result has the full size in each case: 0 and 100 bytes are filled up, 2201 are cut.
        QCOMPARE(ReadFileBytes(Path).size(), size_t(2200));
        QVERIFY(
            Child<QLabel>(Window, "lbWarning")->isHidden()); // the file is a high-score file now
        // With the file now 2200 bytes long, another "Make" saves without a question, so the count
        // stays at 2.
        Child<QPushButton>(Window, "sbtnMake")->click();
        QCOMPARE(Answers.ConfirmRequests.size(), 2);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(THiScoreWindowTest)
#include "tst_ufrmChildHiScore.moc"
