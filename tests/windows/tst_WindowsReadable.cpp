// Windows a user can read and work in: whole texts at any font, readable selected rows,
// room for every column, scroll bars, arrangements that keep each window usable, the
// keyboard after a load, the Window menu, the outcome of "Make", checked number cells and
// the name proposed for a bitmap.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "DefWriter.h"
#include "Find.h"
#include "Jobs.h"
#include "PCXTestImages.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TextFit.h"
#include "model/archives/DataFile.h"
#include "platform/FileSystem.h"
#include "windows/browser/EntryRowPainter.h"
#include "windows/browser/commands/ArchiveTools.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/ufrmChildDefSprite.h"
#include "windows/files/ufrmChildHiScore.h"
#include "windows/files/ufrmChildPCXImage.h"
#include "windows/files/ufrmChildWindow.h"
#include "windows/frame/ufrmAbout.h"
#include "windows/frame/ufrmMain.h"
#include "windows/jobs/ufrmProgress.h"
#include "windows/shared/SizeText.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

QString Q(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

TBytes Lod(const std::vector<std::pair<std::string, int>>& Items) {
    std::vector<TLodEntry> Entries;
    // An entry is Size bytes of the value 7, and the third field is set for sizes above 10:
    // {"a.txt", 3} leaves it false, {"b.pcx", 40} makes it true.
    for (const auto& [Name, Size] : Items)
        Entries.push_back({Name, TBytes(static_cast<size_t>(Size), 7), Size > 10});
    return BuildLod(Entries, TBytes{200, 0, 0, 0});
}

TBytes Image8(int Width, int Height) {
    return PCX8(Width, Height, TBytes(static_cast<size_t>(Width * Height), 5), RampPalette());
}

// A sprite of one group of two 6 x 4 frames.
TBytes Sprite() {
    TTestDef Def;
    Def.Width = 6;
    Def.Height = 4;
    TTestDefGroup Group;
    for (const char* Name : {"a.pcx", "b.pcx"})
        Group.Frames.push_back({Name, 0, 6, 4, 0, 0, SamplePixels(6, 4, 1)});
    Def.Groups.push_back(Group);
    return DefBytes(Def);
}

// A frame with an MDI area and a status bar, as the main window has them.
struct TFrame {
    QMainWindow Window;
    QMdiArea* Area = new QMdiArea;
    TFrame() {
        // The main window takes ownership of the area and the status bar, so both, and the child
        // windows placed in the area, go when Window does. It is shown at a fixed size before a
        // test adds a child.
        Window.setCentralWidget(Area);
        Window.setStatusBar(new QStatusBar);
        Window.resize(1200, 900);
        Window.show();
    }
    // currentMessage is the bar's temporary message and is empty when none is shown; the tests
    // take the empty text to mean that nothing was reported.
    QString Status() const { return Window.statusBar()->currentMessage(); }
};

} // namespace

// The tests build their windows in three settings: alone, for layouts and painting; in a TFrame,
// where the status bar's text or the area matters; and in a whole main window, for commands,
// arrangements and the keyboard. The scratch folder is the one thing they share, and init() renews
// it for every row. The windows belong to the test function, so they are gone before cleanup()
// removes the folder with their files. Layouts are measured after processEvents, since sizes and
// scroll bars settle while events are handled.
class TWindowsReadableTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

    std::string WriteFile(const std::string& Name, const TBytes& Bytes) {
        return FFolder->Write(Name, Bytes);
    }

    std::string TempPath() const { return *FFolder / "Temp/"; }

    std::unique_ptr<TfrmMain> NewMain() {
        ForceDirectories(*FFolder / "bin/");
        // The program path lies in the scratch folder, where just the folder bin exists. The
        // window is shown and asks for activation, which the window system may grant later, so a
        // test about the keyboard has to wait for it.
        auto Main = std::make_unique<TfrmMain>(*FFolder / "bin/varnholt");
        Main->resize(1200, 900);
        Main->show();
        Main->activateWindow();
        return Main;
    }

    // Every window kind, built as a user sees it: loaded from a file where it has one.
    QWidget* NewWindow(const QString& Kind) {
        // Each kind is built without a parent, so the caller owns the returned window and has to
        // delete it.
        if (Kind == QLatin1String("browser")) {
            auto* Browser = new TfrmMDIChildFiles(nullptr, &THMM3DataFile::Create);
            Browser->Archive()->TempPath = TempPath();
            LoadAndWait(Browser, WriteFile("sprite.lod", Lod({{"a.txt", 3}, {"b.pcx", 40}})));
            return Browser;
        }
        if (Kind == QLatin1String("comparing browser")) {
            // Compared with another archive: the band above the list and the state column.
            auto* Browser = static_cast<TfrmMDIChildFiles*>(NewWindow(QStringLiteral("browser")));
            // b.pcx is in both archives, with 40 and 41 bytes, a.txt is in the first alone and
            // c.def in the second alone, so the comparison meets a changed, a missing and an added
            // entry. It runs as a job, hence the wait before the window is returned.
            const std::string Other = WriteFile("other.lod", Lod({{"b.pcx", 41}, {"c.def", 5}}));
            Child<TArchiveTools>(Browser, "ArchiveTools")
                ->CompareWithFile(QString::fromStdString(Other));
            WaitForJob(Browser);
            return Browser;
        }
        if (Kind == QLatin1String("image")) {
            auto* Image = new TfrmChildPCXImage;
            Image->OpenFile(WriteFile("face.pcx", Image8(40, 30)));
            return Image;
        }
        if (Kind == QLatin1String("hiscore")) {
            auto* HiScore = new TfrmMDIHiScore;
            HiScore->OpenFile(WriteFile("hiscore.dat", TBytes(2200, 0)));
            return HiScore;
        }
        if (Kind == QLatin1String("progress")) {
            auto* Progress = new TfrmProgress;
            // A long file name and five-digit counts make the texts wide. No job runs behind this
            // window; it gets its whole state from this one call.
            Progress->UpdateProgress("battle music of the tower, second day.wv", psWriteHeader,
                                     88888, 88888);
            return Progress;
        }
        if (Kind == QLatin1String("sprite")) {
            auto* Sprite = new TfrmChildDefSprite;
            // The local variable Sprite hides the function of that name, and :: reaches past it.
            Sprite->OpenFile(WriteFile("hero.def", ::Sprite()));
            return Sprite;
        }
        if (Kind == QLatin1String("about"))
            return new TfrmAboutBox;
        // Any other word gives an empty text window, so a misspelt kind is not noticed here.
        return new TfrmMDIChild;
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() { FFolder.reset(); }

    // ---- whole texts at the default font and at a larger one -------------------------

    void textsFit_data() {
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<double>("Scale");
        for (const char* Kind :
             {"browser", "comparing browser", "image", "hiscore", "sprite", "progress", "about"}) {
            QTest::addRow("%s, default font", Kind) << QString::fromLatin1(Kind) << 1.0;
            QTest::addRow("%s, 1.5 times the font", Kind) << QString::fromLatin1(Kind) << 1.5;
            QTest::addRow("%s, twice the font", Kind) << QString::fromLatin1(Kind) << 2.0;
        }
    }

    void textsFit() {
        QFETCH(QString, Kind);
        QFETCH(double, Scale);
        std::unique_ptr<QWidget> Window(NewWindow(Kind));
        // The fonts grow before the window is shown and its events are handled, so the layout
        // measured below is the one for the larger font.
        ScaleFonts(Window.get(), Scale);
        Window->show();
        QCoreApplication::processEvents();
        const QStringList Cut = CutTexts(Window.get());
        QVERIFY2(Cut.isEmpty(), qPrintable(Cut.join(QStringLiteral("; "))));
        // Every control lies inside its window.
        for (const QWidget* Control : Window->findChildren<QWidget*>()) {
            // Hidden controls need no room, and a menu or another window of its own has its
            // geometry in screen coordinates, which cannot be compared with the parent's
            // rectangle.
            if (!Control->isVisibleTo(Window.get()) || Control->parentWidget() == nullptr ||
                qobject_cast<const QMenu*>(Control) || Control->isWindow())
                continue;
            // The contents of a scroll area may be larger than the part it shows, so children of
            // the area and of its viewport, which Qt names "qt_scrollarea_viewport", are let off.
            QVERIFY2(Control->parentWidget()->rect().contains(Control->geometry()) ||
                         Control->parentWidget()->inherits("QAbstractScrollArea") ||
                         Control->parentWidget()->inherits("QScrollArea") ||
                         Control->parentWidget()->objectName() ==
                             QLatin1String("qt_scrollarea_viewport"),
                     qPrintable(Control->objectName()));
        }
    }

    // The count and the size column of the browser: a large count and the largest size.
    // At the window's smallest size; compared with another archive, with the state column
    // and the comparison's band too.
    void browserCountAndSizesFit_data() {
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<double>("Scale");
        for (const char* Kind : {"browser", "comparing browser"}) {
            QTest::addRow("%s, default font", Kind) << QString::fromLatin1(Kind) << 1.0;
            QTest::addRow("%s, 1.5 times the font", Kind) << QString::fromLatin1(Kind) << 1.5;
        }
        QTest::newRow("comparing browser, twice the font")
            << QStringLiteral("comparing browser") << 2.0;
    }

    void browserCountAndSizesFit() {
        QFETCH(QString, Kind);
        QFETCH(double, Scale);
        std::unique_ptr<QWidget> Window(NewWindow(Kind));
        auto* Browser = static_cast<TfrmMDIChildFiles*>(Window.get());
        ScaleFonts(Browser, Scale);
        // Replacing the label's text after the load spares an archive of 88888 entries. The window
        // is then shrunk to its minimum size, the tightest layout that resizing by hand can reach.
        Child<QLabel>(Browser, "lbCount")->setText(QStringLiteral("88888 file(s)"));
        Browser->show();
        Browser->resize(Browser->minimumSize());
        QCoreApplication::processEvents();
        QVERIFY2(CutTexts(Browser).isEmpty(), qPrintable(CutTexts(Browser).join(';')));
        // The count stays clear of the buttons.
        QVERIFY(Child<QLabel>(Browser, "lbCount")->x() >
                Child<QPushButton>(Browser, "sbtnMake")->geometry().right());
        // The size header ends 5 pixels inside the header, whole.
        QCOMPARE(Child<QLabel>(Browser, "lbSize")->geometry().right(),
                 Child<QFrame>(Browser, "Panel1")->width() - 5 - 1);
        const auto* State = Child<QLabel>(Browser, "lbState");
        if (State->isVisible()) { // between the name's title and the size's
            QVERIFY(State->x() > Child<QLabel>(Browser, "Label1")->geometry().right());
            QVERIFY(State->geometry().right() < Child<QLabel>(Browser, "lbSize")->x());
        }

        THMM3ArchiveEntry Entry;
        // The largest signed 32-bit value, ten digits before any separators.
        Entry.Size = 2147483647;
        const QFontMetrics Metrics(EntryList(Browser)->font());
        const QRect Row(0, 0, 400, Browser->RowHeightForFont());
        // LayoutRow works out a row without painting it, so its rectangles can be measured; the
        // height and the metrics come from the list's scaled font. In a row 400 wide right() is
        // 399, so the size must end at 398.
        const TRowLayout Layout =
            TEntryRowPainter::LayoutRow(Metrics, EntryList(Browser)->palette(), Row,
                                        QStringLiteral("x.txt"), &Entry, false, 400);
        QVERIFY(Layout.SizeRect.width() >= Metrics.horizontalAdvance(Layout.SizeText));
        QCOMPARE(Layout.SizeRect.right(), Row.right() - 1);
        QVERIFY(Layout.SizeRect.height() >= Metrics.height());
    }

    // ---- the selected row's colours -----------------------------------------------------

    void selectedRowColours_data() {
        QTest::addColumn<bool>("Selected");
        QTest::newRow("selected") << true;
        QTest::newRow("not selected") << false;
    }

    void selectedRowColours() {
        QFETCH(bool, Selected);
        THMM3ArchiveEntry Entry;
        Entry.PackedSize = 5;
        Entry.Size = 99;
        QPalette Palette;
        // Unusual colours, so a match shows that LayoutRow took them from this palette and not
        // from a default.
        Palette.setColor(QPalette::HighlightedText, QColor(250, 240, 0));
        Palette.setColor(QPalette::Text, QColor(10, 20, 30));
        const TRowLayout Layout =
            TEntryRowPainter::LayoutRow(QFontMetrics(QFont()), Palette, QRect(0, 0, 400, 18),
                                        QStringLiteral("a.pcx"), &Entry, Selected, 400);
        // The packed size is green on a plain row, but on a selected one it takes the highlighted
        // text colour like the other texts. The background there is a fixed dark blue, not the
        // palette's highlight.
        if (Selected) {
            QCOMPARE(Layout.Background, QColor(0, 0, 128));
            QCOMPARE(Layout.TextColor, QColor(250, 240, 0));
            QCOMPARE(Layout.PackedColor, QColor(250, 240, 0));
            QCOMPARE(Layout.SizeColor, QColor(250, 240, 0));
        } else {
            QCOMPARE(Layout.TextColor, QColor(10, 20, 30));
            QCOMPARE(Layout.PackedColor, QColor(0, 128, 0));
            QCOMPARE(Layout.SizeColor, QColor(10, 20, 30));
        }
    }

    // ---- the high-score window shows every column ------------------------------------

    void hiScoreShowsEveryColumn() {
        TFrame Frame;
        auto* Window = new TfrmMDIHiScore(Frame.Area);
        Window->OpenFile(WriteFile("hiscore.dat", TBytes(2200, 0)));
        QCoreApplication::processEvents();
        for (TStringGrid* Grid :
             {Child<TStringGrid>(Window, "sgCompany"), Child<TStringGrid>(Window, "sgStandart")}) {
            // Each grid sits on its own tab page, and the layout of a page that is not current
            // need not be up to date, so the page is brought to the front before widths are read.
            Child<QTabWidget>(Window, "pcMain")->setCurrentWidget(Grid->parentWidget());
            QCoreApplication::processEvents();
            int Columns = 0;
            for (int Col = 0; Col < Grid->columnCount(); ++Col)
                Columns += Grid->columnWidth(Col);
            // The viewport is the grid without its frame and scroll bars, so all columns must fit
            // into what is left even when a vertical bar takes room.
            QVERIFY2(
                Grid->viewport()->width() >= Columns,
                qPrintable(QStringLiteral("%1 < %2").arg(Grid->viewport()->width()).arg(Columns)));
            QVERIFY(!Grid->horizontalScrollBar()->isVisible());
            // The titles fit their columns.
            const QFontMetrics Metrics(Grid->font());
            for (int Col = 1; Col < Grid->columnCount(); ++Col)
                QVERIFY(Metrics.horizontalAdvance(Grid->Cells(Col, 0)) < Grid->columnWidth(Col));
        }
    }

    // ---- the text window scrolls ------------------------------------------------------

    void textWindowScrollsBothWays() {
        TfrmMDIChild Window;
        Window.resize(290, 207);
        QString Text;
        // One hundred lines of 200 characters overflow 290 x 207 pixels both ways. The horizontal
        // bar has something to scroll just when lines are not wrapped, so the test also holds the
        // memo to unwrapped text.
        for (int i = 0; i < 100; ++i)
            Text += QString(200, QLatin1Char('x')) + QLatin1Char('\n');
        Child<QPlainTextEdit>(&Window, "Memo1")->setPlainText(Text);
        Window.show();
        QCoreApplication::processEvents();
        QVERIFY(Child<QPlainTextEdit>(&Window, "Memo1")->horizontalScrollBar()->isVisible());
        QVERIFY(Child<QPlainTextEdit>(&Window, "Memo1")->verticalScrollBar()->isVisible());
        QVERIFY(Child<QPlainTextEdit>(&Window, "Memo1")->horizontalScrollBar()->maximum() > 0);
        QVERIFY(Child<QPlainTextEdit>(&Window, "Memo1")->verticalScrollBar()->maximum() > 0);
    }

    // ---- arrangements keep every window usable ---------------------------------------

    void arrangementsKeepTheMinimumSize_data() {
        QTest::addColumn<QString>("Command");
        QTest::newRow("cascade") << "WindowCascade1";
        QTest::newRow("tile horizontally") << "WindowTileHorizontal1";
        QTest::newRow("tile vertically") << "WindowTileVertical1";
    }

    void arrangementsKeepTheMinimumSize() {
        QFETCH(QString, Command);
        const auto Main = NewMain();
        // Six windows will share 700 x 500 pixels. An even split side by side would leave each at
        // most 116 pixels of width, so the minimum sizes come into play.
        Main->resize(700, 500);
        Main->OpenFileByName(WriteFile("sprite.lod", Lod({{"a.txt", 3}, {"b.pcx", 40}})));
        WaitForJobs(&*Main);
        Main->OpenFileByName(WriteFile("face.pcx", Image8(40, 30)));
        WaitForJobs(&*Main);
        Main->OpenFileByName(WriteFile("big.pcx", Image8(300, 200)));
        WaitForJobs(&*Main);
        Main->OpenFileByName(WriteFile("hiscore.dat", TBytes(2200, 0)));
        WaitForJobs(&*Main);
        // A sprite opens as an archive's entry, not through the Open command.
        TfrmChildDefSprite::Open(Main->ChildArea(), WriteFile("hero.def", Sprite()),
                                 QStringLiteral("hero.def"));
        Main->FileNew1Execute();
        QCoreApplication::processEvents();

        Child<QAction>(Main, qPrintable(Command))->trigger();
        QCoreApplication::processEvents();

        for (QMdiSubWindow* Sub : Child<QMdiArea>(Main, "MDIClient")->subWindowList()) {
            QWidget* Window = Sub->widget();
            const QString Name = Window->objectName();
            // The window is shown whole in its frame, not cut off by it.
            QVERIFY2(Sub->rect().contains(Window->geometry()),
                     qPrintable(QStringLiteral("%1 in a frame of %2 x %3")
                                    .arg(Name)
                                    .arg(Sub->width())
                                    .arg(Sub->height())));
            // Dividing the area evenly could press a window below its minimum. The minimum wins,
            // even if some windows then reach beyond the visible area.
            QVERIFY2(Window->width() >= Window->minimumWidth() &&
                         Window->height() >= Window->minimumHeight(),
                     qPrintable(QStringLiteral("%1: %2 x %3")
                                    .arg(Name)
                                    .arg(Window->width())
                                    .arg(Window->height())));
            // Tiled windows side by side fit the area's height, one above the other its
            // width, also when a scroll bar comes for the other way.
            const QWidget* View = Child<QMdiArea>(Main, "MDIClient")->viewport();
            // bottom() is the last pixel row inside the frame, so a value below the height means
            // that the frame does not run past the lower edge. The viewport is already shortened
            // by a scroll bar that is shown.
            if (Command == QLatin1String("WindowTileVertical1"))
                QVERIFY2(Sub->geometry().bottom() < View->height(), qPrintable(Name));
            if (Command == QLatin1String("WindowTileHorizontal1"))
                QVERIFY2(Sub->geometry().right() < View->width(), qPrintable(Name));
            // Every tool button lies wholly inside its window.
            for (QPushButton* Button : Window->findChildren<QPushButton*>())
                QVERIFY2(Button->geometry().right() < Window->width(),
                         qPrintable(Name + QLatin1Char(' ') + Button->objectName()));
            if (auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Window)) {
                QVERIFY(Child<QLabel>(Browser, "lbSize")->isVisible());
                QVERIFY(Child<QLabel>(Browser, "lbCount")->geometry().right() < Browser->width());
                QVERIFY(Child<QLabel>(Browser, "lbCount")->x() >
                        Child<QPushButton>(Browser, "sbtnMake")->geometry().right());
            }
        }
    }

    // Tiling and the Window menu bring minimised windows back.
    void minimisedWindowsComeBack_data() {
        QTest::addColumn<QString>("How");
        QTest::newRow("Window menu") << "menu";
        QTest::newRow("tile horizontally") << "WindowTileHorizontal1";
        QTest::newRow("tile vertically") << "WindowTileVertical1";
    }

    void minimisedWindowsComeBack() {
        QFETCH(QString, How);
        const auto Main = NewMain();
        Main->FileNew1Execute();
        Main->FileNew1Execute();
        QCoreApplication::processEvents();
        // subWindowList gives the windows in the order of their creation by default, so this is
        // the first new text, the one that the menu lists as NONAME1.
        QMdiSubWindow* First = Child<QMdiArea>(Main, "MDIClient")->subWindowList().constFirst();
        First->showMinimized();
        // Another window is made active, so First is both minimised and inactive, and the menu
        // entry has to restore it as well as activate it.
        Child<QMdiArea>(Main, "MDIClient")
            ->setActiveSubWindow(Child<QMdiArea>(Main, "MDIClient")->subWindowList().constLast());
        QCoreApplication::processEvents();
        QVERIFY(First->isMinimized());

        if (How == QLatin1String("menu")) {
            // Emitted by hand in place of opening the menu. The actions are read after it, so
            // entries renewed in answer to the signal are seen. Matching the end of the text
            // ignores whatever stands before the name.
            emit Child<QMenu>(Main, "Window1")->aboutToShow();
            QAction* Item = nullptr;
            for (QAction* Action : Child<QMenu>(Main, "Window1")->actions())
                if (Action->text().endsWith(QStringLiteral("NONAME1")))
                    Item = Action;
            QVERIFY(Item != nullptr);
            Item->trigger();
        } else {
            Child<QAction>(Main, qPrintable(How))->trigger();
        }
        QCoreApplication::processEvents();

        QVERIFY(!First->isMinimized());
        // Tiling has to restore the window but need not activate it, so activation is checked for
        // the menu alone.
        if (How == QLatin1String("menu"))
            QCOMPARE(Child<QMdiArea>(Main, "MDIClient")->activeSubWindow(), First);
    }

    // ---- the keyboard after a load --------------------------------------------------

    void keyboardComesBackAfterALoad() {
        const auto Main = NewMain();
        // focusWidget is null while no window of the program is active, so the main window must
        // have become active before the focus after the load means anything.
        QVERIFY(QTest::qWaitForWindowActive(Main.get()));
        Main->OpenFileByName(WriteFile("sprite.lod", Lod({{"a.txt", 3}, {"b.pcx", 40}})));
        WaitForJobs(&*Main);
        QCoreApplication::processEvents();
        auto* Browser = qobject_cast<TfrmMDIChildFiles*>(
            Child<QMdiArea>(Main, "MDIClient")->subWindowList().constFirst()->widget());
        QVERIFY(Browser != nullptr);
        // The progress window that went may leave the activation to the window system's
        // next turn: the keyboard is back once it is handled.
        QTRY_COMPARE(QApplication::activeWindow(), Main.get());
        // The list itself must have the focus, not just its window. QTRY_COMPARE repeats the
        // comparison while events are handled, and fails after a time limit.
        QTRY_COMPARE(QApplication::focusWidget(), EntryList(Browser));

        // Ctrl+O works at once: it asks for a file.
        TTestDialogs Dialogs;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(Dialogs.OpenRequests.size(), 1);
    }

    // ---- the outcome of "Make" ------------------------------------------------------

    void makeTellsItsOutcome() {
        TFrame Frame;
        auto* Browser = new TfrmMDIChildFiles(Frame.Area, &THMM3DataFile::Create);
        Browser->Archive()->TempPath = TempPath();
        const std::string Path = WriteFile("sprite.lod", Lod({{"a.txt", 3}, {"b.pcx", 4000}}));
        LoadAndWait(Browser, Path);
        // The load leaves no message, so the text found later comes from "Make".
        QVERIFY(Frame.Status().isEmpty());

        QTest::mouseClick(Child<QPushButton>(Browser, "sbtnMake"), Qt::LeftButton);
        QVERIFY(WaitForJob(Browser));

        // Read after the job, because the message gives the size of the finished archive. The size
        // is escaped in the pattern, so a separator with a meaning in regular expressions is
        // matched literally. The time varies from run to run and is matched by its shape, with one
        // decimal, as in 0.1 s.
        const QString Size = FormatSize(static_cast<int32_t>(ReadFileBytes(Path).size()));
        const QRegularExpression Expected(QStringLiteral("^Made sprite\\.lod: 2 entries, ") +
                                          QRegularExpression::escape(Size) +
                                          QStringLiteral(" bytes in \\d+\\.\\d s$"));
        QVERIFY2(Expected.match(Frame.Status()).hasMatch(), qPrintable(Frame.Status()));
    }

    // ---- sorting by size: ties follow the names -------------------------------------

    void sizeTiesFollowTheNames_data() {
        QTest::addColumn<int>("Kind");
        QTest::addColumn<QStringList>("Rows");
        // zeta.txt has 9 bytes, the other four have 5. Letter case does not count among the names:
        // beta comes before Delta, while by character codes the capital D would come first.
        QTest::newRow("size ascending")
            << 2 << QStringList{"Alpha.txt", "beta.txt", "Delta.txt", "gamma.txt", "zeta.txt"};
        // The sizes turn round but the ties do not: zeta moves to the front, and the four equal
        // entries stay in ascending order of name.
        QTest::newRow("size descending")
            << 3 << QStringList{"zeta.txt", "Alpha.txt", "beta.txt", "Delta.txt", "gamma.txt"};
    }

    void sizeTiesFollowTheNames() {
        QFETCH(int, Kind);
        QFETCH(QStringList, Rows);
        TfrmMDIChildFiles Browser(nullptr, &THMM3DataFile::Create);
        Browser.Archive()->TempPath = TempPath();
        LoadAndWait(&Browser, WriteFile("ties.lod", Lod({{"gamma.txt", 5},
                                                         {"Delta.txt", 5},
                                                         {"zeta.txt", 9},
                                                         {"beta.txt", 5},
                                                         {"Alpha.txt", 5}})));
        // Sorting twice, from two different orders, gives the same rows.
        Browser.SortItems(Kind == 2 ? 1 : 0);
        // For Kind 2 the calls run 1, 2 and then 0, 2; for Kind 3 they run 0, 3 and then 1, 3. A
        // sort that merely kept the former order among equal sizes could give different rows the
        // second time.
        Browser.SortItems(Kind);
        QCOMPARE(RowTexts(&Browser), Rows);
        Browser.SortItems(Kind == 2 ? 0 : 1);
        Browser.SortItems(Kind);
        QCOMPARE(RowTexts(&Browser), Rows);
    }

    // ---- number cells of the high-score grids -------------------------------------

    void numberCellsSayWhatTheyRefuse_data() {
        QTest::addColumn<int>("Col");
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<bool>("Refused");
        QTest::addColumn<QString>("Reason"); // the end of the status text when refused
        // A refused cell has one of two outcomes: a text that is no usable number leaves the
        // stored value, while a HiScore outside its limit is stored as 32767. The end of the
        // status text tells which.
        const QString Kept = QStringLiteral("keeps the stored value");
        const QString Clamped = QStringLiteral("above 32767: Make stores 32767");
        QTest::newRow("letters in Days") << 3 << "abc" << true << Kept;
        // 4294967295 does not fit a signed 32-bit number, so it counts as unusable and the stored
        // value stays, unlike 32768 below, which is read and then limited.
        QTest::newRow("out of range in HiScore") << 4 << "4294967295" << true << Kept;
        QTest::newRow("empty Heroes") << 5 << "" << true << Kept;
        QTest::newRow("HiScore above its limit") << 4 << "32768" << true << Clamped;
        // A negative HiScore ends like one that is too large, whereas Days accepts -12 and 40000
        // without a word.
        QTest::newRow("negative HiScore") << 4 << "-5" << true << Clamped;
        QTest::newRow("HiScore at its limit") << 4 << "32767" << false << QString();
        QTest::newRow("Days above 32767") << 3 << "40000" << false << QString();
        QTest::newRow("a number") << 3 << "-12" << false << QString();
        // The $ marks a hexadecimal number, here 127, well within the limit.
        QTest::newRow("hexadecimal") << 4 << "$7F" << false << QString();
        QTest::newRow("a name") << 1 << "abc" << false << QString();
    }

    void numberCellsSayWhatTheyRefuse() {
        QFETCH(int, Col);
        QFETCH(QString, Typed);
        QFETCH(bool, Refused);
        QFETCH(QString, Reason);
        TFrame Frame;
        auto* Window = new TfrmMDIHiScore(Frame.Area);
        Window->OpenFile(WriteFile("hiscore.dat", TBytes(2200, 0)));
        TStringGrid* Grid = Child<TStringGrid>(Window, "sgCompany");
        Grid->setFocus();
        // Moving to a cell opens its editor at once, so indexWidget finds it without a call of
        // edit(). setCurrentCell takes the row first, unlike SetCells and ProblemOf.
        Grid->setCurrentCell(1, Col);
        QCoreApplication::processEvents();
        auto* Editor = qobject_cast<QLineEdit*>(Grid->indexWidget(Grid->currentIndex()));
        QVERIFY(Editor != nullptr);

        Editor->selectAll();
        // Typing a letter over the selection and deleting it empties the editor through key
        // presses. The row with the empty text depends on this: keyClicks with an empty string
        // sends nothing, and the cell's old text would stay.
        QTest::keyClicks(Editor, QStringLiteral("x"));
        QTest::keyClick(Editor, Qt::Key_Backspace);
        QTest::keyClicks(Editor, Typed);

        const QString Status = Frame.Status();
        QCOMPARE(!Status.isEmpty(), Refused);
        QCOMPARE(Editor->styleSheet().contains(QStringLiteral("red")), Refused);
        if (Refused) {
            QVERIFY2(Status.contains(QStringLiteral("\"") + Typed + QStringLiteral("\"")),
                     qPrintable(Status));
            QVERIFY2(Status.endsWith(Reason), qPrintable(Status));
        }
        QCOMPARE(!Grid->ProblemOf(Col, 1, Typed).isEmpty(), Refused);

        // Mending the text takes the mark and the word away.
        if (Refused) {
            Editor->selectAll();
            QTest::keyClicks(Editor, QStringLiteral("17"));
            QVERIFY(Frame.Status().isEmpty());
            QVERIFY(!Editor->styleSheet().contains(QStringLiteral("red")));
        }
    }

    // A refused cell keeps its red frame once the editor has moved on.
    void refusedCellIsFramedInRed() {
        TfrmMDIHiScore Window;
        Window.OpenFile(WriteFile("hiscore.dat", TBytes(2200, 0)));
        Window.show();
        TStringGrid* Grid = Child<TStringGrid>(&Window, "sgCompany");
        // Row 2 gets a refused text and row 3 a good number in the same column, so the second
        // shows that the red comes from the refusal. Moving to row 5, column 1 keeps the open
        // editor out of both cells.
        Grid->SetCells(3, 2, QStringLiteral("abc"));
        Grid->SetCells(3, 3, QStringLiteral("12"));
        Grid->setCurrentCell(5, 1);
        QCoreApplication::processEvents();
        const QImage Image = Grid->viewport()->grab().toImage();
        const auto RedPixels = [&](int Row) {
            const QRect Cell = Grid->visualRect(Grid->model()->index(Row, 3));
            int N = 0;
            for (int y = Cell.top(); y <= Cell.bottom(); ++y)
                for (int x = Cell.left(); x <= Cell.right(); ++x) {
                    // The grabbed image has device pixels, which outnumber the widget's own on a
                    // scaled display: at a ratio of 2, x = 10 reads pixel 20.
                    const QColor C =
                        Image.pixelColor(x * Image.width() / Grid->viewport()->width(),
                                         y * Image.height() / Grid->viewport()->height());
                    N += C.red() > 200 && C.green() < 60 && C.blue() < 60;
                }
            return N;
        };
        QVERIFY(RedPixels(2) > 0);
        QCOMPARE(RedPixels(3), 0);
    }

    // ---- "Save as Bitmap..." proposes a name ----------------------------------------

    void saveAsBitmapProposesTheImagesName() {
        TfrmChildPCXImage Window;
        // The extension is replaced although it is in capitals, and the rest of the name keeps its
        // case: Face.PCX gives Face.bmp, proposed in the image's own folder.
        Window.OpenFile(WriteFile("Face.PCX", Image8(4, 3)));
        TTestDialogs Dialogs;
        QTest::mouseClick(Child<QPushButton>(&Window, "sbtnSaveAsBitmap"), Qt::LeftButton);
        QCOMPARE(Dialogs.SaveRequests.size(), 1);
        QCOMPARE(Dialogs.SaveRequests[0].FileName, QStringLiteral("Face.bmp"));
        QCOMPARE(Dialogs.SaveRequests[0].InitialDir, Q(FFolder->Path()));
    }
};

// The private slots run as tests, once for each row of their _data slot where they have one, with
// init() and cleanup() around every run. moc's output follows because the class is declared in
// this source file.
QTEST_MAIN(TWindowsReadableTest)
#include "tst_WindowsReadable.moc"
