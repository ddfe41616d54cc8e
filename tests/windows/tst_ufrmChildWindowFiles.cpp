// The archive browser: its controls, loading with a progress window, the drawing of its
// rows, sorting, opening entries, "Make", closing, errors and the refusal of re-entry.
#include "BrowserRows.h"
#include "Jobs.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TextFit.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "platform/Errors.h"
#include "windows/browser/EntryRowPainter.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/jobs/ufrmProgress.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/Settings.h"
#include "windows/shared/SizeText.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

using namespace varnholt;
using namespace varnholt::test;

namespace {

// One entry of an archive to be built in memory. Leaving SizeField empty writes DataSize as the
// directory's Size; a value such as -5 overrides the record only, never the number of data bytes.
// Corrupt replaces the stored bytes by plain text, so it makes a bad zlib stream only where Packed
// is set too, because a packed size of 0 marks an entry as stored plainly.
struct TLodItem {
    std::string Name;
    int DataSize = 0;
    bool Packed = false;
    std::optional<int32_t> SizeField =
        std::nullopt;     // the directory's Size, when it is not the data's
    bool Corrupt = false; // packed data that is no zlib stream
};
using TLodItems = std::vector<TLodItem>;

// Makes the contents from the entry's name length and each byte's position, so that they can be
// built again at will. For "x.txt" (5 characters) with 3 bytes this gives 5, 12, 19; larger values
// wrap at 256. DataSize must not be negative, since it is cast to an unsigned size.
TBytes DataOf(const TLodItem& Item) {
    TBytes Data(static_cast<size_t>(Item.DataSize));
    for (size_t i = 0; i < Data.size(); ++i)
        Data[i] = static_cast<uint8_t>(i * 7 + Item.Name.size());
    return Data;
}

// Builds a whole LOD file in memory: a 92-byte header, one 32-byte record for each entry, then the
// data in the same order. The data is prepared first because the records need the packed lengths,
// which are known only after deflating.
TBytes LodBytes(const TLodItems& Items) {
    std::vector<TBytes> Stored;
    for (const TLodItem& Item : Items)
        Stored.push_back(Item.Corrupt  ? BytesOf("certainly not a zlib stream")
                         : Item.Packed ? Deflate(DataOf(Item))
                                       : DataOf(Item));
    TBytes Bytes;
    PutInt32(Bytes, THMM3DataFile::Magic);
    PutInt32(Bytes, 200);
    PutInt32(Bytes, static_cast<int32_t>(Items.size()));
    // The 80 zero bytes complete the header: three 4-byte integers and these make 92, the number
    // the first data offset starts from. A change of the padding must change that 92 as well.
    Bytes.resize(Bytes.size() + 80, 0);
    // Data begins right behind the directory. With three entries that is 92 + 3 * 32 = 188, and
    // each entry then moves the offset on by the bytes really stored for it, not by its Size.
    int32_t Offset = 92 + 32 * static_cast<int32_t>(Items.size());
    for (size_t i = 0; i < Items.size(); ++i) {
        const TLodItem& Item = Items[i];
        PutField(Bytes, Item.Name, 16);
        PutInt32(Bytes, Offset);
        // The Size field is that of the unpacked data, even for a packed entry. An override goes
        // in unchecked, which is how an entry with a negative Size gets into the file.
        PutInt32(Bytes, Item.SizeField.value_or(Item.DataSize));
        PutInt32(Bytes, 0);
        // A packed size of 0 says that the data is stored as it is. For packed entries this must
        // be the length of the stored bytes, or the reader would take too much or too little from
        // the file.
        PutInt32(Bytes, Item.Packed ? static_cast<int32_t>(Stored[i].size()) : 0);
        Offset += static_cast<int32_t>(Stored[i].size());
    }
    for (const TBytes& Data : Stored)
        Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    return Bytes;
}

// SND: a count, then 48-byte records (name with its first "." as NUL, offset, size).
TBytes SndBytes(const std::vector<std::pair<std::string, int>>& Items) {
    TBytes Bytes;
    PutInt32(Bytes, static_cast<int32_t>(Items.size()));
    // The count takes 4 bytes and each record 48, so with two entries the data starts at 4 + 2 *
    // 48 = 100. If the first is 30 bytes long, the second one's offset is 130.
    int32_t Offset = 4 + 48 * static_cast<int32_t>(Items.size());
    for (const auto& [Name, Size] : Items) {
        std::string Field = Name;
        // Only the first dot turns into a zero byte, so "drum.wav" becomes "drum", a zero, "wav".
        // The string keeps its length, and the extension still stands in the field behind the
        // zero.
        Field[Field.find('.')] = '\0';
        PutField(Bytes, Field, 40);
        PutInt32(Bytes, Offset);
        PutInt32(Bytes, Size);
        Offset += Size;
    }
    for (const auto& Item : Items)
        Bytes.resize(Bytes.size() + static_cast<size_t>(Item.second), 0x5A);
    return Bytes;
}

// Names read back by the model from an archive file, in the file's order.
// The last text a window sent up for the frame's status bar.
class TStatusTexts : public QObject {
public:
    // The filter sees the events delivered to this one window, not those of its children. Create
    // the object before the action whose message is wanted, since earlier messages are not caught.
    explicit TStatusTexts(QWidget* Window) { Window->installEventFilter(this); }
    QString Last;

protected:
    // Keeps the newest tip and lets every event go on by returning false, so watching the window
    // does not change how it behaves. An empty tip also counts and overwrites the one before.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::StatusTip)
            Last = static_cast<QStatusTipEvent*>(Event)->tip();
        return false;
    }
};

// A copy of what an entry said when it was read, so that results can be compared after the archive
// they came from is gone.
struct TReadBack {
    std::string Name;
    int32_t Size;
    bool Packed;
};

// Loads the file with a fresh archive object, so that a check sees what is on the disk and not
// what a browser holds in memory. Give it a TempPath other than the browser's, to keep its
// unpacked files apart from the workspace under test.
std::vector<TReadBack> ReadBack(const std::string& FileName, const std::string& TempPath) {
    auto Archive = THMM3DataFile::Create();
    Archive->TempPath = TempPath;
    Archive->LoadFromFile(FileName);
    std::vector<TReadBack> Result;
    for (int i = 0; i < Archive->Count(); ++i)
        Result.push_back({Archive->GetEntry(i)->NameText(), Archive->GetEntry(i)->Size,
                          Archive->GetEntry(i)->PackedSize > 0});
    return Result;
}

// Gives the names in the archive's own order, which is not the order of the rows once the list has
// been sorted. Comparing the two shows that sorting touches the view only.
QStringList ArchiveNames(const THMM3CustomArchive& Archive) {
    QStringList Names;
    for (int i = 0; i < Archive.Count(); ++i)
        Names.append(QString::fromStdString(Archive.GetEntry(i)->NameText()));
    return Names;
}

// The override cursor belongs to the whole program and covers every window. A job should mark its
// own window only, so this has to hold during a job as well as after it.
bool NoOverrideCursor() {
    return QGuiApplication::overrideCursor() == nullptr;
}

// The progress window of a running job; nullptr when none shows.
TfrmProgress* ShownProgressWindow() {
    for (QWidget* Window : QApplication::topLevelWidgets())
        if (auto* Progress = qobject_cast<TfrmProgress*>(Window); Progress && Progress->isVisible())
            return Progress;
    return nullptr;
}

// Sizes are distinct, so that every order is fully defined; gamma has a negative Size.
const TLodItems kSortable = {{"beta.txt", 20, true},
                             {"Alpha.txt", 300},
                             {"gamma.txt", 0, false, -5},
                             {"Charlie.pcx", 1000, true},
                             {"delta.txt", 7}};
// The loaded order differs from both orders by name, so a sort by name always moves rows. A plain
// entry stands between two packed ones, so that an edit of "Alpha.txt" changes the size of an
// entry that has others before and behind it.
const TLodItems kMakeable = {
    {"beta.txt", 20, true}, {"Alpha.txt", 300}, {"Charlie.pcx", 1000, true}};

} // namespace

Q_DECLARE_METATYPE(TLodItems)

class TArchiveBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    // Windows made by NewBrowser. QPointer turns null when a test has closed or deleted its
    // window, so cleanup() can delete whatever is left without deleting anything twice.
    std::vector<QPointer<QWidget>> FWindows;

    // The slash at the end is needed: closing() puts the info file's name straight behind this
    // text to get its path.
    std::string TempPath() const { return *FFolder / "Temp/"; }

    // Creates a browser as a window of its own, with an LOD archive unless told otherwise.
    // TempPath is set before anything can be loaded, so that the workspace lands in the scratch
    // folder and goes away with it. The window stays registered for cleanup(), and the caller must
    // not keep it beyond the test.
    TfrmMDIChildFiles* NewBrowser(THMM3CustomArchiveClass ArchiveClass = &THMM3DataFile::Create) {
        auto* Browser = new TfrmMDIChildFiles(nullptr, ArchiveClass);
        Browser->Archive()->TempPath = TempPath();
        Browser->move(0, 0);
        Browser->show();
        FWindows.emplace_back(Browser);
        return Browser;
    }

    // Puts the bytes into the scratch folder and returns the full path. An earlier file of the
    // same name is meant to be replaced, so use different names for archives that must exist side
    // by side.
    std::string WriteArchive(const std::string& Name, const TBytes& Bytes) {
        const std::string Path = *FFolder / Name;
        WriteFileBytes(Path, Bytes);
        return Path;
    }

    // Writes the entries to "sprites.lod", loads them and waits for the job, so the rows are there
    // on return. The name is fixed: a second call in the same test writes over the first file.
    // Path is filled only if the caller passes one.
    TfrmMDIChildFiles* LoadedBrowser(const TLodItems& Items, std::string* Path = nullptr) {
        const std::string FileName = WriteArchive("sprites.lod", LodBytes(Items));
        if (Path)
            *Path = FileName;
        TfrmMDIChildFiles* Browser = NewBrowser();
        LoadAndWait(Browser, FileName);
        return Browser;
    }

    static void ProcessDeletes() {
        // Objects given to deleteLater() are not reliably freed by simply handling events inside a
        // test function, because Qt ties their deletion to the event loop level. Sending the
        // DeferredDelete events by hand makes it certain that such a window is gone before its
        // QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    // The list alone fills the window: the preview pane beside it has a suite of its own.
    void init() {
        FFolder = std::make_unique<TScratchFolder>();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*FFolder / "config"));
        SetPreviewPaneVisible(false);
    }

    // Windows go before the folder, as they still own workspaces inside it. The checks come last
    // because a failing QVERIFY returns at once: placed earlier, it would leave windows and files
    // to the next data row.
    void cleanup() {
        for (const QPointer<QWidget>& Window : FWindows)
            delete Window.data();
        FWindows.clear();
        FFolder.reset();
        QVERIFY(ShownProgressWindow() == nullptr);
        QVERIFY(NoOverrideCursor());
    }

    // ---- the window as created --------------------------------------------

    void components_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<QString>("Text");
        QTest::newRow("pnlTools") << "pnlTools"
                                  << "QFrame"
                                  << "";
        QTest::newRow("sbtnSorting") << "sbtnSorting"
                                     << "QAbstractButton"
                                     << "Sorting";
        QTest::newRow("Bevel1") << "Bevel1"
                                << "QWidget"
                                << "";
        QTest::newRow("SpeedButton2") << "SpeedButton2"
                                      << "QAbstractButton"
                                      << "Command";
        QTest::newRow("Bevel2") << "Bevel2"
                                << "QWidget"
                                << "";
        QTest::newRow("sbtnMake") << "sbtnMake"
                                  << "QAbstractButton"
                                  << "Make";
        QTest::newRow("lbCount") << "lbCount"
                                 << "QLabel"
                                 << "";
        QTest::newRow("Panel1") << "Panel1"
                                << "QFrame"
                                << "";
        QTest::newRow("Label1") << "Label1"
                                << "QLabel"
                                << "File name";
        QTest::newRow("lbSize") << "lbSize"
                                << "QLabel"
                                << "Size, bytes";
        QTest::newRow("ListBox1") << "ListBox1"
                                  << "QListView"
                                  << "";
        QTest::newRow("pmSort") << "pmSort"
                                << "QMenu"
                                << "";
        QTest::newRow("Bynameascent1") << "Bynameascent1"
                                       << "QAction"
                                       << "by file name (ascending)";
        QTest::newRow("ByFileNameDescent1") << "ByFileNameDescent1"
                                            << "QAction"
                                            << "by file name (descending)";
        QTest::newRow("byfilenameascent1") << "byfilenameascent1"
                                           << "QAction"
                                           << "by file size (ascending)";
        QTest::newRow("byfilenamedescent2") << "byfilenamedescent2"
                                            << "QAction"
                                            << "by file size (descending)";
    }

    void components() {
        QFETCH(QString, Name);
        QFETCH(QString, Kind);
        QFETCH(QString, Text);
        TfrmMDIChildFiles* Browser = NewBrowser();
        auto* Component = Browser->findChild<QObject*>(Name);
        QVERIFY2(Component != nullptr, qPrintable(Name));
        // inherits() follows the base classes, so a QPushButton passes as QAbstractButton. The
        // data can therefore name the broadest class that matters and leave the concrete widget
        // free.
        QVERIFY(Component->inherits(Kind.toLatin1().constData()));
        if (auto* Label = qobject_cast<QLabel*>(Component))
            QCOMPARE(Label->text(), Text);
        if (auto* Button = qobject_cast<QAbstractButton*>(Component))
            QCOMPARE(Button->text(), Text);
        if (auto* Action = qobject_cast<QAction*>(Component))
            QCOMPARE(Action->text(), Text);
    }

    // Covers the window before any load: an empty list, no count, "Make" off and no handlers set,
    // then the geometry of the tool bar and the header, and the sorting menu with nothing ticked.
    void createdState() {
        TfrmMDIChildFiles* Browser = NewBrowser();
        QVERIFY(dynamic_cast<THMM3DataFile*>(Browser->Archive()) != nullptr);
        QCOMPARE(RowCount(Browser), 0);
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QString()); // no stale column title
        QVERIFY(!Child<QPushButton>(Browser, "sbtnMake")
                     ->isEnabled()); // nothing loaded that could be made
        QVERIFY(Child<QPushButton>(Browser, "sbtnSorting")->isEnabled());
        QVERIFY(Browser->minimumWidth() >= 300); // wider where the tool bar needs it
        QCOMPARE(Browser->minimumHeight(), 300);
        QCOMPARE(Browser->width(), Browser->minimumWidth()); // asked for 250, held there
        QVERIFY(!Browser->OnOpenEntry);
        QVERIFY(!Browser->OnBeforeMake);

        // Layout of the tool bar and the header.
        const int Width = Browser->width();
        QVERIFY(GrownFrom(Child<QFrame>(Browser, "pnlTools")->geometry(), QRect(0, 0, Width, 26)));
        QVERIFY(
            GrownFrom(Child<QPushButton>(Browser, "sbtnSorting")->geometry(), QRect(2, 2, 57, 22)));
        QVERIFY(GrownFrom(Child<QPushButton>(Browser, "SpeedButton2")->geometry(),
                          QRect(70, 2, 57, 22)));
        QVERIFY(
            GrownFrom(Child<QPushButton>(Browser, "sbtnMake")->geometry(), QRect(141, 2, 57, 22)));
        QFrame* Header = Child<QFrame>(Browser, "Panel1");
        // geometry() is relative to the parent, and the header need not be a direct child of the
        // window. mapTo() gives its place in the window's own coordinates, where it must start
        // just below the tool bar.
        QVERIFY(GrownFrom(QRect(Header->mapTo(Browser, QPoint(0, 0)), Header->size()),
                          QRect(0, Child<QFrame>(Browser, "pnlTools")->height(), Width, 20)));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. A header at top 26
        // and 20 high has its bottom at 45, so the list starts at 46, without a gap or an overlap.
        QCOMPARE(EntryList(Browser)->geometry().top(),
                 Child<QFrame>(Browser, "Panel1")->geometry().bottom() + 1);
        QCOMPARE(Child<QFrame>(Browser, "Panel1")->palette().color(QPalette::Window),
                 QColor(233, 233, 233));
        QVERIFY(Child<QLabel>(Browser, "lbCount")->font().bold());
        QVERIFY(Child<QLabel>(Browser, "Label1")->font().bold());

        const QList<QAction*> Items = Child<QMenu>(Browser, "pmSort")->actions();
        QCOMPARE(Items.size(), 4);
        // The data of each action is the sort kind, and it equals the action's place in the menu:
        // 0 and 1 for names, 2 and 3 for sizes, ascending first. Moving an action without its
        // number would sort by something other than its text says.
        for (int Tag = 0; Tag < 4; ++Tag) {
            QCOMPARE(Items[Tag]->data().toInt(), Tag);
            QVERIFY(Items[Tag]->isCheckable());
            QVERIFY(!Items[Tag]->isChecked());
            QVERIFY(Items[Tag]->actionGroup() != nullptr);
            // One common group is what lets the tick move from one action to another, which
            // sortingMenu() relies on.
            QCOMPARE(Items[Tag]->actionGroup(), Items[0]->actionGroup());
        }
    }

    // ---- loading ------------------------------------------------------------

    void load_data() {
        QTest::addColumn<QString>("FileName");
        QTest::addColumn<bool>("Sound");
        QTest::addColumn<QStringList>("Rows");
        QTest::addColumn<QString>("Count");
        QTest::newRow("LOD") << "sprites.lod" << false
                             << QStringList{"beta.txt", "Alpha.txt", "gamma.txt", "Charlie.pcx",
                                            "delta.txt"}
                             << "5 file(s)";
        QTest::newRow("name outside ASCII")
            << QStringLiteral("spr\u00eftes.lod") << false
            << QStringList{"beta.txt", "Alpha.txt", "gamma.txt", "Charlie.pcx", "delta.txt"}
            << "5 file(s)";
        QTest::newRow("empty LOD") << "empty.lod" << false << QStringList{} << "0 file(s)";
        QTest::newRow("SND") << "heroes.snd" << true << QStringList{"drum.wav", "horn.wav"}
                             << "2 file(s)";
    }

    // One body serves both formats. It checks the rows, the count, the path and the workspace on
    // the disk, and also that the job has cleaned up: not busy, no progress window, no override
    // cursor.
    void load() {
        QFETCH(QString, FileName);
        QFETCH(bool, Sound);
        QFETCH(QStringList, Rows);
        QFETCH(QString, Count);
        // The contents follow from the other columns: an SND file for Sound, an LOD file without
        // entries where no rows are expected, otherwise the five sortable ones. A new data row
        // must fit one of these three.
        const TBytes Bytes = Sound            ? SndBytes({{"drum.wav", 30}, {"horn.wav", 40}})
                             : Rows.isEmpty() ? LodBytes({})
                                              : LodBytes(kSortable);
        // The path passes through decodeName and encodeName so that the name with a letter outside
        // ASCII is turned into the file system's encoding and back in the same way. Nothing is put
        // between folder and name, so Path() has to end with a separator.
        const QString Path =
            QFile::decodeName(QByteArray::fromStdString(FFolder->Path())) + FileName;
        WriteFileBytes(QFile::encodeName(Path).toStdString(), Bytes);
        TfrmMDIChildFiles* Browser =
            NewBrowser(Sound ? &THMM3SoundFile::Create : &THMM3DataFile::Create);

        LoadAndWait(Browser, Path);

        QCOMPARE(RowTexts(Browser), Rows);
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), Count);
        QCOMPARE(Browser->FileName(), QFile::encodeName(Path).toStdString());
        // Right after a load no sorting applies, so row i stands for entry i. After SortItems()
        // this no longer holds, and EntryOfRow() is the way from a row to its entry.
        for (int i = 0; i < RowCount(Browser); ++i)
            QCOMPARE(Browser->EntryOfRow(i), Browser->Archive()->GetEntry(i));
        QVERIFY(Child<QPushButton>(Browser, "sbtnMake")->isEnabled());
        QVERIFY(!Browser->Busy());
        QVERIFY(ShownProgressWindow() == nullptr);
        QVERIFY(NoOverrideCursor());
        QVERIFY(PathExists(Browser->Archive()->WorkPath()));
    }

    void loadFailure_data() {
        QTest::addColumn<bool>("Missing");
        QTest::addColumn<bool>("LoadedBefore");
        QTest::addColumn<QString>("Message");
        QTest::addColumn<int>("EntriesRead");
        QTest::addColumn<QString>("CountText");
        // No count is left from before: not the column's title, not the earlier archive's.
        QTest::newRow("missing file") << true << false << "Cannot open file" << 0 << "";
        // The second entry's data is no zlib stream: both records were read before the
        // failure, so the archive holds entries that the list does not show.
        QTest::newRow("corrupt packed data") << false << false << "Error" << 2 << "";
        // A second load frees the entries of the first: their rows go, and so does "Make".
        QTest::newRow("failing after a good load") << false << true << "Error" << 2 << "";
    }

    // A load can fail before any entry is read or in the middle of the data. In both cases there
    // must be one message over the window, an empty list and no way to "Make", while the window
    // stays open and idle.
    void loadFailure() {
        QFETCH(bool, Missing);
        QFETCH(bool, LoadedBefore);
        QFETCH(QString, Message);
        QFETCH(int, EntriesRead);
        QFETCH(QString, CountText);
        const std::string Path = *FFolder / "broken.lod";
        // The first entry is valid and the second is not, so the failure comes only after some
        // data has been unpacked.
        const TBytes Bytes = LodBytes({{"a.txt", 10, true}, {"b.txt", 10, true, {}, true}});
        if (!Missing)
            WriteFileBytes(Path, Bytes);
        TfrmMDIChildFiles* Browser = NewBrowser();
        if (LoadedBefore) {
            LoadAndWait(Browser, WriteArchive("good.lod", LodBytes(kMakeable)));
            QCOMPARE(RowCount(Browser), 3);
        }

        // The scripted dialogs are put in place only here, after the good load, so the errors
        // counted are those of the failing load.
        TTestDialogs Answers;
        LoadAndWait(Browser, Path);

        QCOMPARE(Answers.Errors.size(), 1);
        const QString Raised = Answers.Errors.first().Text;
        QVERIFY2(Raised.startsWith(Message), qPrintable(Raised));
        QCOMPARE(Answers.Errors.first().Parent.data(), Browser);
        QCOMPARE(Browser->Archive()->Count(), EntriesRead);
        QCOMPARE(RowCount(Browser), 0);
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), CountText);
        QVERIFY(!Browser->Busy());
        QVERIFY(Browser->isVisible());
        // "Make" would replace the file with the entries read so far.
        QVERIFY(!Child<QPushButton>(Browser, "sbtnMake")->isEnabled());
        // "Make" is tried in spite of the disabled button. A missing file must not come into being
        // through it, and the broken one must keep every byte.
        MakeAndWait(Browser);
        if (Missing)
            QVERIFY(!PathExists(Path));
        else
            QCOMPARE(ReadFileBytes(Path), Bytes);
    }

    // The load's failure becomes the error display's message box, over the window.
    void loadFailureThroughTheErrorDisplay() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = NewBrowser();
        const std::string Path = *FFolder / "absent.lod";
        LoadAndWait(Browser, Path);
        QCOMPARE(Answers.Errors.size(), 1);
        QVERIFY(Answers.Errors.first().Text.contains(QString::fromStdString(Path)));
        QCOMPARE(Answers.Errors.first().Parent.data(), Browser);
    }

    // ---- drawing the rows ---------------------------------------------------

    void sizeText_data() {
        QTest::addColumn<int>("Size");
        QTest::addColumn<QString>("Text");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("123") << 123 << "123";
        QTest::newRow("999") << 999 << "999";
        QTest::newRow("1000") << 1000 << "1 000";
        QTest::newRow("123456") << 123456 << "123 456";
        QTest::newRow("1234567") << 1234567 << "1 234 567";
        QTest::newRow("largest") << 2147483647 << "2 147 483 647";
        QTest::newRow("negative") << -1234 << "-1 234";
        // The smallest number has no positive counterpart in 32 bits, so code that just negates it
        // would overflow. The cast makes the value match the column's type, which QtTest compares
        // strictly.
        QTest::newRow("smallest") << int(INT32_MIN) << "-2 147 483 648";
    }

    void sizeText() {
        QFETCH(int, Size);
        QFETCH(QString, Text);
        QCOMPARE(FormatSize(Size), Text);
    }

    void rowLayout_data() {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("PackedSize");
        QTest::addColumn<bool>("Selected");
        QTest::addColumn<int>("ListWidth");
        QTest::addColumn<bool>("ShowPacked");
        QTest::addColumn<bool>("ShowSize");
        QTest::newRow("plain") << "Alpha.txt" << 0 << false << 400 << false << true;
        QTest::newRow("packed") << "beta.txt" << 1 << false << 400 << true << true;
        QTest::newRow("negative packed size") << "beta.txt" << -3 << false << 400 << false << true;
        QTest::newRow("selected") << "beta.txt" << 55 << true << 400 << true << true;
        QTest::newRow("list 200 wide") << "beta.txt" << 55 << false << 200 << true << true;
        QTest::newRow("list 199 wide") << "beta.txt" << 55 << false << 199 << true << false;
        QTest::newRow("no name") << "" << 9 << false << 400 << true << true;
    }

    // A row 400 pixels wide, third in the list (top 36).
    void rowLayout() {
        QFETCH(QString, Text);
        QFETCH(int, PackedSize);
        QFETCH(bool, Selected);
        QFETCH(int, ListWidth);
        QFETCH(bool, ShowPacked);
        QFETCH(bool, ShowSize);
        THMM3ArchiveEntry Entry;
        Entry.PackedSize = PackedSize;
        Entry.Size = 1234567;
        QFont Font(QStringLiteral("DejaVu Sans"));
        Font.setPointSize(8);
        const QFontMetrics Metrics(Font);
        QPalette Palette;
        Palette.setColor(QPalette::Base, QColor(250, 250, 240));
        Palette.setColor(QPalette::Text, QColor(10, 20, 30));
        const QRect Row(0, 36, 400, 18);

        // The width of the list is passed apart from the row's rectangle, and it alone decides on
        // the size column. That is why a list width of 199 hides the size although the row here is
        // still 400 pixels wide.
        const TRowLayout Layout =
            TEntryRowPainter::LayoutRow(Metrics, Palette, Row, Text, &Entry, Selected, ListWidth);

        QCOMPARE(Layout.Background, Selected ? QColor(0, 0, 128) : QColor(250, 250, 240));
        QCOMPARE(Layout.TextColor, Selected ? QColor(Qt::white) : QColor(10, 20, 30));
        const int NameWidth = Text.isEmpty() ? 0 : Metrics.horizontalAdvance(Text);
        QCOMPARE(Layout.NameRect, QRect(1, 37, NameWidth, Metrics.height()));
        QCOMPARE(Layout.ShowPacked, ShowPacked);
        if (ShowPacked) {
            // The mark starts 10 pixels behind the name, which itself starts at 1. Without a name
            // the width is 0, so the mark begins at 11. Left plus width is 399, one pixel short of
            // the row's end.
            QCOMPARE(Layout.PackedRect.left(), 1 + NameWidth + 10);
            QCOMPARE(Layout.PackedRect.left() + Layout.PackedRect.width(), 399);
            QCOMPARE(Layout.PackedRect.top(), 37);
            QCOMPARE(Layout.PackedRect.height(), Metrics.height());
        }
        QCOMPARE(Layout.ShowSize, ShowSize);
        QCOMPARE(Layout.SizeText, QStringLiteral("1 234 567"));
        // Text and rectangle of the size are filled in even when ShowSize is false, so a caller
        // has to look at the flag before drawing. The column is 100 pixels wide and ends at 399,
        // and its height is the row's 18 less one pixel above and below.
        QCOMPARE(Layout.SizeRect, QRect(299, 37, 100, 16));
    }

    // Rendered rows: the selected colours, the green mark after the name, and the size in
    // the window-text colour even on a selected row.
    void renderedRow_data() {
        QTest::addColumn<int>("Row");
        QTest::addColumn<bool>("Selected");
        QTest::addColumn<bool>("Packed");
        QTest::newRow("packed") << 0 << false << true;
        QTest::newRow("packed, selected") << 0 << true << true;
        QTest::newRow("stored") << 1 << false << false;
        QTest::newRow("stored, selected") << 1 << true << false;
    }

    // Draws a row into an image through the browser's own draw method, then works out the same
    // layout again to know where to look. The checks count pixels by colour in those areas, so
    // they need no reference picture.
    void renderedRow() {
        QFETCH(int, Row);
        QFETCH(bool, Selected);
        QFETCH(bool, Packed);
        TfrmMDIChildFiles* Browser = LoadedBrowser(kMakeable);
        Browser->resize(400, 314);
        const QRect Rect(0, 0, EntryList(Browser)->viewport()->width(), 18);
        QImage Image(Rect.size(), QImage::Format_RGB32);
        // Magenta occurs nowhere in a row. If a single pixel of it is left after drawing, the row
        // did not fill its whole rectangle.
        Image.fill(Qt::magenta);
        {
            // The inner block ends the painter before any pixel is read, so that all drawing has
            // reached the image.
            QPainter Canvas(&Image);
            Browser->ListBox1DrawItem(Canvas, Row, Rect, Selected);
        }
        QFont Font = EntryList(Browser)->font();
        const TRowLayout Layout = TEntryRowPainter::LayoutRow(
            QFontMetrics(Font), EntryList(Browser)->palette(), Rect,
            RowAt(Browser, Row).data().toString(), Browser->EntryOfRow(Row), Selected,
            EntryList(Browser)->width());

        const QColor Background = Layout.Background;
        // Counts the pixels in an area that pass a test. right() and bottom() of a QRect still
        // belong to it, hence the <= in both loops. The area must lie within the image, as
        // pixelColor() has no valid answer outside it.
        const auto Count = [&](const QRect& Area, const std::function<bool(QColor)>& Test) {
            int N = 0;
            for (int y = Area.top(); y <= Area.bottom(); ++y)
                for (int x = Area.left(); x <= Area.right(); ++x)
                    N += Test(Image.pixelColor(x, y)) ? 1 : 0;
            return N;
        };
        // Limits instead of one exact colour, because smoothed letters mix the text colour with
        // the background. Some pixels of each letter still come close enough to the pure colour to
        // pass.
        const auto Green = [](QColor C) { return C.green() > 80 && C.red() < 60 && C.blue() < 60; };
        const auto Ink = [&](QColor C) { return C != Background; };
        const auto White = [](QColor C) {
            return C.red() > 200 && C.green() > 200 && C.blue() > 200;
        };

        QCOMPARE(Count(Image.rect(), [](QColor C) { return C == QColor(Qt::magenta); }), 0);
        QCOMPARE(Image.pixelColor(0, 0), Selected ? QColor(0, 0, 128) : Background);
        QVERIFY(Count(Layout.NameRect, Ink) > 0);
        // The name's last pixel is right(), so the area begins just behind it. Its 60 pixels take
        // in the 10 empty ones and the first 50 of the space for the mark.
        const QRect AfterName(Layout.NameRect.right() + 1, 0, 60, 18);
        // Green is expected only on a packed row that is not selected. On a selected row the mark
        // is white, which is checked further down.
        QCOMPARE(Count(AfterName, Green) > 0, Packed && !Selected);
        QVERIFY(Count(Layout.SizeRect, Ink) > 0);
        if (Selected) {
            // Every text of a selected row is in the highlighted-text colour.
            QCOMPARE(EntryList(Browser)->palette().color(QPalette::HighlightedText),
                     QColor(Qt::white));
            QVERIFY(Count(Layout.NameRect, White) > 0);
            QVERIFY(Count(Layout.SizeRect, White) > 0);
            QCOMPARE(Count(AfterName, White) > 0, Packed);
        }
        // Right-aligned: the size's last ink lies in the last few pixels of the column.
        int LastInk = -1;
        // Goes through the column one pixel strip at a time and keeps the last one with ink. With
        // no ink at all LastInk stays -1 and the check fails. For a column from 299 to 398 the ink
        // must reach 395 or beyond; the 3 pixels leave room for the space around the last digit.
        for (int x = Layout.SizeRect.left(); x <= Layout.SizeRect.right(); ++x)
            if (Count(QRect(x, 0, 1, 18), Ink) > 0)
                LastInk = x;
        QVERIFY2(LastInk >= Layout.SizeRect.right() - 3, qPrintable(QString::number(LastInk)));
    }

    // The resize step: the count and the size header keep 5 pixels from the right edge; the
    // header goes while the list is narrower than 200 pixels. (The minimum size of 300
    // keeps a shown window wider; it is lowered here to reach the rule.)
    void resizeStep_data() {
        QTest::addColumn<int>("Width");
        QTest::addColumn<bool>("SizeHeaderShown");
        QTest::newRow("300") << 300 << true;
        QTest::newRow("440") << 440 << true;
        QTest::newRow("801") << 801 << true;
        QTest::newRow("200") << 200 << true;
        QTest::newRow("199") << 199 << false;
    }

    void resizeStep() {
        QFETCH(int, Width);
        QFETCH(bool, SizeHeaderShown);
        TfrmMDIChildFiles* Browser = NewBrowser();
        // Without this the window would refuse the widths 200 and 199, and the limit for the
        // header could never be reached.
        Browser->setMinimumSize(0, 0);
        Browser->resize(Width, 314);
        QCOMPARE(EntryList(Browser)->width(), Width);
        const QRect Count = Child<QLabel>(Browser, "lbCount")->geometry();
        // The label's own left is put into the expected rectangle, so only its top and size are
        // compared here. The horizontal place is checked by the right edge alone, which may not
        // move when the text needs more room.
        QVERIFY(GrownFrom(Count, QRect(Count.left(), 6, 87, 13)));
        // right() is the last pixel inside the label. In a window 440 wide it is 434, which leaves
        // 435 to 439 free, the 5 pixels of the margin.
        QCOMPARE(Count.right(), Width - 5 - 1);
        const QRect Size = Child<QLabel>(Browser, "lbSize")->geometry();
        QVERIFY(GrownFrom(Size, QRect(Size.left(), 4, 63, 13)));
        QCOMPARE(Size.right(), Width - 5 - 1);
        QCOMPARE(Child<QLabel>(Browser, "lbSize")->isVisible(), SizeHeaderShown);

        Browser->resize(440, 314); // widening brings the header back
        QVERIFY(Child<QLabel>(Browser, "lbSize")->isVisible());
    }

    // ---- sorting -------------------------------------------------------------

    void sorting_data() {
        QTest::addColumn<int>("Kind");
        QTest::addColumn<QStringList>("Rows");
        const QStringList Loaded{"beta.txt", "Alpha.txt", "gamma.txt", "Charlie.pcx", "delta.txt"};
        // Names without regard to case; sizes as signed numbers (gamma's is -5).
        QTest::newRow("0 name ascending")
            << 0 << QStringList{"Alpha.txt", "beta.txt", "Charlie.pcx", "delta.txt", "gamma.txt"};
        QTest::newRow("1 name descending")
            << 1 << QStringList{"gamma.txt", "delta.txt", "Charlie.pcx", "beta.txt", "Alpha.txt"};
        QTest::newRow("2 size ascending")
            << 2 << QStringList{"gamma.txt", "delta.txt", "beta.txt", "Alpha.txt", "Charlie.pcx"};
        QTest::newRow("3 size descending")
            << 3 << QStringList{"Charlie.pcx", "Alpha.txt", "beta.txt", "delta.txt", "gamma.txt"};
        // Kinds outside 0 to 3 leave the rows as they were loaded, without an error.
        QTest::newRow("4 unknown") << 4 << Loaded;
        QTest::newRow("-1 unknown") << -1 << Loaded;
    }

    void sorting() {
        QFETCH(int, Kind);
        QFETCH(QStringList, Rows);
        TfrmMDIChildFiles* Browser = LoadedBrowser(kSortable);
        const QStringList Loaded = ArchiveNames(*Browser->Archive());
        // Row 1 is "Alpha.txt" before sorting. It moves to row 0 with kind 0 and to row 3 with
        // kind 2, so a selection that merely stayed on its row number would be noticed.
        SelectRow(Browser, 1);
        const QString Selected = RowAt(Browser, 1).data().toString();

        Browser->SortItems(Kind);

        QCOMPARE(RowTexts(Browser), Rows);
        // The text of a row and the entry behind it have to move together. If only the texts were
        // sorted, a double click would open some other entry than the one shown.
        for (int i = 0; i < RowCount(Browser); ++i)
            QCOMPARE(QString::fromStdString(Browser->EntryOfRow(i)->NameText()), Rows[i]);
        QCOMPARE(ArchiveNames(*Browser->Archive()), Loaded); // the archive's order stays
        // The selected entry stays selected and current in its new place.
        const QModelIndexList Now = EntryList(Browser)->selectionModel()->selectedIndexes();
        QCOMPARE(Now.size(), 1);
        QCOMPARE(Now[0].data().toString(), Selected);
        QCOMPARE(EntryList(Browser)->currentIndex(), Now[0]);
        QVERIFY(NoOverrideCursor());
    }

    // Names that differ only in case compare equal; either order is right, and both stay.
    void sortingNamesDifferingInCase() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(
            {{"b.txt", 1}, {"README.TXT", 2}, {"a.txt", 3}, {"readme.txt", 4}, {"c.txt", 5}});
        Browser->SortItems(0);
        const QStringList Rows = RowTexts(Browser);
        QCOMPARE(Rows.mid(0, 2), (QStringList{"a.txt", "b.txt"}));
        QCOMPARE(Rows[2], QStringLiteral("c.txt"));
        QCOMPARE(QSet<QString>(Rows.begin() + 3, Rows.end()),
                 (QSet<QString>{"README.TXT", "readme.txt"}));
    }

    void sortingMenu() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(kSortable);
        // The click returns while the menu is still open, so the menu must not run an event loop
        // of its own here; the test would hang in it.
        QTest::mouseClick(Child<QPushButton>(Browser, "sbtnSorting"), Qt::LeftButton);
        QVERIFY(Child<QMenu>(Browser, "pmSort")->isVisible());
        QCOMPARE(
            Child<QMenu>(Browser, "pmSort")->pos(),
            Child<QPushButton>(Browser, "sbtnSorting")
                ->mapToGlobal(QPoint(0, Child<QPushButton>(Browser, "sbtnSorting")->height())));

        // trigger() acts on the action itself and does not close the menu as a real click would,
        // so the menu is hidden by hand afterwards.
        Child<QAction>(Browser, "byfilenamedescent2")->trigger();
        Child<QMenu>(Browser, "pmSort")->hide();

        QVERIFY(Child<QAction>(Browser, "byfilenamedescent2")->isChecked());
        for (QAction* Other : {Child<QAction>(Browser, "Bynameascent1"),
                               Child<QAction>(Browser, "ByFileNameDescent1"),
                               Child<QAction>(Browser, "byfilenameascent1")})
            QVERIFY(!Other->isChecked());
        QCOMPARE(RowTexts(Browser),
                 (QStringList{"Charlie.pcx", "Alpha.txt", "beta.txt", "delta.txt", "gamma.txt"}));

        Child<QAction>(Browser, "ByFileNameDescent1")->trigger();
        QVERIFY(!Child<QAction>(Browser, "byfilenamedescent2")->isChecked());
        QCOMPARE(RowTexts(Browser).first(), QStringLiteral("gamma.txt"));
    }

    // ---- opening entries ----------------------------------------------------

    void openEntry_data() {
        QTest::addColumn<QString>("Gesture");
        QTest::addColumn<bool>("Selected");
        QTest::newRow("double click on a row") << "double click" << true;
        QTest::newRow("Return on the selected row") << "Return" << true;
        QTest::newRow("keypad Enter on the selected row") << "Enter" << true;
        QTest::newRow("Return without a selection") << "Return" << false;
        QTest::newRow("double click below the rows") << "double click below" << false;
    }

    // Sends one gesture to the sorted list and looks at what the receiver got. Row and archive
    // index differ on purpose: row 2 has to lead to entry 3, which a lookup by row number in the
    // archive would miss.
    void openEntry() {
        QFETCH(QString, Gesture);
        QFETCH(bool, Selected);
        TfrmMDIChildFiles* Browser = LoadedBrowser(kSortable);
        Browser->SortItems(0); // row 2 is then Charlie.pcx, the archive's fourth entry
        struct TOpened {
            THMM3CustomArchive* Archive;
            std::string FileName;
            THMM3ArchiveEntry* Entry;
        };
        std::vector<TOpened> Opened;
        Browser->OnOpenEntry = [&](THMM3CustomArchive& Archive, const std::string& FileName,
                                   THMM3ArchiveEntry& Entry) {
            Opened.push_back({&Archive, FileName, &Entry});
        };
        QListView* List = EntryList(Browser);
        SelectRow(Browser, 2);
        // clearSelection() leaves the current row as it is. Return then meets a current row that
        // is not selected and must open nothing: the selection decides.
        if (!Selected)
            List->clearSelection();
        // The spy has to exist before the key is pressed, as it records only what is emitted from
        // then on.
        QSignalSpy Activated(List, &QListView::activated);

        if (Gesture == "double click")
            QTest::mouseDClick(List->viewport(), Qt::LeftButton, {},
                               List->visualRect(RowAt(Browser, 2)).center());
        else if (Gesture == "double click below")
            QTest::mouseDClick(List->viewport(), Qt::LeftButton, {},
                               QPoint(20, List->viewport()->height() - 5));
        else
            QTest::keyClick(List, Gesture == "Return" ? Qt::Key_Return : Qt::Key_Enter);

        if (!Selected) {
            QCOMPARE(Opened.size(), size_t(0));
            return;
        }
        QCOMPARE(Opened.size(), size_t(1));
        QCOMPARE(Opened[0].Archive, Browser->Archive());
        QCOMPARE(Opened[0].Entry, Browser->Archive()->GetEntry(3));
        // The receiver is given the unpacked file in the workspace, not the archive's path. The
        // file must already exist when the call comes.
        QCOMPARE(Opened[0].FileName, Browser->Archive()->WorkPath() + "Charlie.pcx");
        QVERIFY(PathExists(Opened[0].FileName));
        if (Gesture != "double click")
            QCOMPARE(Activated.size(), 1); // the key still reaches the list
    }

    void openEntryWithoutReceiver() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(kSortable);
        SelectRow(Browser, 0);
        QTest::keyClick(EntryList(Browser), Qt::Key_Return); // nothing is fired, nothing fails
        QCOMPARE(EntryList(Browser)->currentIndex().row(), 0);
    }

    // An exception must not travel through Qt's event handling, which does not support that. The
    // browser has to catch what a receiver throws and show its text as an error message.
    void failingReceiverShowsItsError() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* Browser = LoadedBrowser(kSortable);
        Browser->OnOpenEntry = [](THMM3CustomArchive&, const std::string&, THMM3ArchiveEntry&) {
            throw EFOpenError("Cannot open the entry");
        };
        SelectRow(Browser, 0);
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        QCOMPARE(Answers.ErrorTexts(), QStringList{"Cannot open the entry"});
    }

    // ---- Make ------------------------------------------------------------------

    void makeWritesTheLoadedOrder() {
        std::string Path;
        TfrmMDIChildFiles* Browser = LoadedBrowser(kMakeable, &Path);
        const TBytes Original = ReadFileBytes(Path);
        Browser->SortItems(1); // Charlie.pcx, beta.txt, Alpha.txt
        // An edit is simply a change of the file in the workspace, since "Make" takes the data
        // from there. "Alpha.txt" grows from 300 to 4321 bytes, and this number must appear both
        // in the file and in its row.
        WriteFileBytes(Browser->Archive()->WorkPath() + "Alpha.txt", TBytes(4321, 0x41));
        int BeforeMake = 0;
        Browser->OnBeforeMake = [&](QObject* Sender) {
            ++BeforeMake;
            // A failing check in a lambda ends only the lambda. QtTest still marks the test as
            // failed, but the rest of it runs on.
            QCOMPARE(Sender, Browser);
            QVERIFY(!Browser->Busy());               // fired before the job starts
            QCOMPARE(ReadFileBytes(Path), Original); // and before the file is rewritten
        };

        MakeAndWait(Browser);

        QCOMPARE(BeforeMake, 1);
        const std::vector<TReadBack> Written = ReadBack(Path, *FFolder / "check/");
        QCOMPARE(Written.size(), size_t(3));
        QCOMPARE(Written[0].Name, std::string("beta.txt"));
        QCOMPARE(Written[1].Name, std::string("Alpha.txt"));
        QCOMPARE(Written[2].Name, std::string("Charlie.pcx"));
        QCOMPARE(Written[1].Size, 4321);
        // Entries keep their way of storing: those that were packed are packed again, and the
        // plain one stays plain even though its data is new.
        QVERIFY(Written[0].Packed && !Written[1].Packed && Written[2].Packed);

        QCOMPARE(RowTexts(Browser), (QStringList{"Charlie.pcx", "beta.txt", "Alpha.txt"}));
        QCOMPARE(Browser->EntryOfRow(2)->Size, 4321); // the row shows the new size
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("3 file(s)"));
        QVERIFY(Child<QPushButton>(Browser, "sbtnMake")->isEnabled());
    }

    void makeFailure() {
        TTestDialogs Answers;
        std::string Path;
        TfrmMDIChildFiles* Browser = LoadedBrowser(kMakeable, &Path);
        const TBytes Original = ReadFileBytes(Path);
        const std::string Missing = Browser->Archive()->WorkPath() + "Alpha.txt";
        // With its file gone from the workspace, "Alpha.txt" cannot be written, so "Make" fails on
        // the second of three entries, when part of the work is already done.
        QVERIFY(std::remove(Missing.c_str()) == 0);
        Browser->SortItems(3);
        const QStringList Rows = RowTexts(Browser);
        // A text the browser would never set itself. If it is still there afterwards, the failed
        // job has not touched the label; the usual "3 file(s)" would prove nothing.
        Child<QLabel>(Browser, "lbCount")->setText(QStringLiteral("earlier"));

        MakeAndWait(Browser);

        QCOMPARE(Answers.Errors.size(), 1);
        // The entry by its name, not the workspace file's temporary path.
        QVERIFY2(Answers.Errors[0].Text.contains(QStringLiteral("\"Alpha.txt\"")),
                 qPrintable(Answers.Errors[0].Text));
        QVERIFY(!Answers.Errors[0].Text.contains(QString::fromStdString(Missing)));
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("earlier"));
        QCOMPARE(RowTexts(Browser), Rows);
        QCOMPARE(ReadFileBytes(Path), Original);
        QVERIFY(!Browser->Busy());
        QVERIFY(Child<QPushButton>(Browser, "sbtnMake")
                    ->isEnabled()); // the workspace is intact: try again later
    }

    // An exception from OnBeforeMake calls the whole job off before it starts: its text is shown,
    // the file stays as it is and the window is not left busy.
    void failingBeforeMakeStopsMake() {
        TTestDialogs Answers;
        std::string Path;
        TfrmMDIChildFiles* Browser = LoadedBrowser(kMakeable, &Path);
        const TBytes Original = ReadFileBytes(Path);
        WriteFileBytes(Browser->Archive()->WorkPath() + "Alpha.txt", TBytes(5, 1));
        Browser->OnBeforeMake = [](QObject*) { throw std::runtime_error("not now"); };

        MakeAndWait(Browser);

        QCOMPARE(Answers.ErrorTexts(), QStringList{"not now"});
        QCOMPARE(ReadFileBytes(Path), Original);
        QVERIFY(!Browser->Busy());
        // The answer has to be set before close(), which asks about the unsaved edit. That the
        // question comes exactly once shows the edit was not taken as made by the failed attempt.
        Answers.SaveChoices = {TSaveChoice::scDiscard}; // the edit is still not made
        QVERIFY(Browser->close());
        QCOMPARE(Answers.SaveChangesRequests.size(), 1);
    }

    // ---- re-entry while a load or "Make" runs ------------------------------------

    void reentry_data() {
        QTest::addColumn<bool>("Make");
        QTest::addColumn<bool>("InMdiArea");
        QTest::newRow("load") << false << false;
        QTest::newRow("make") << true << false;
        QTest::newRow("load in an MDI area") << false << true;
        QTest::newRow("make in an MDI area") << true << true;
    }

    // Whatever the user does to the window while its job runs is refused; the progress
    // window is up, the window's cursor tells it is busy (the program's is not), and
    // afterwards all works.
    void reentry() {
        QFETCH(bool, Make);
        QFETCH(bool, InMdiArea);
        TTestDialogs Answers;
        const std::string Path = WriteArchive("sprites.lod", LodBytes(kMakeable));
        const std::string Other = WriteArchive("other.lod", LodBytes({{"x.txt", 3}}));
        QMdiArea Area;
        TfrmMDIChildFiles* Browser = nullptr;
        if (InMdiArea) {
            // Within an MDI area the browser is wrapped in a sub-window that it finds itself in
            // right after its creation. Such a browser belongs to the area and is not entered in
            // FWindows, so the area has to outlive its use.
            Area.resize(640, 480);
            Area.show();
            Browser = new TfrmMDIChildFiles(&Area, &THMM3DataFile::Create);
            Browser->Archive()->TempPath = TempPath();
            QVERIFY(qobject_cast<QMdiSubWindow*>(Browser->parentWidget()) != nullptr);
            QVERIFY(Browser->isVisible());
        } else {
            Browser = NewBrowser();
        }
        QPointer<TfrmMDIChildFiles> Watched(Browser);
        if (Make)
            LoadAndWait(Browser, Path);
        const QStringList RowsBefore = RowTexts(Browser);
        int BeforeMake = 0;
        int OpenedEntries = 0;
        Browser->OnBeforeMake = [&](QObject*) { ++BeforeMake; };
        Browser->OnOpenEntry = [&](THMM3CustomArchive&, const std::string&, THMM3ArchiveEntry&) {
            ++OpenedEntries;
        };
        // A row is selected so that Return would really open an entry if the window allowed it.
        // Without one, OpenedEntries would stay 0 for the wrong reason.
        if (Make)
            SelectRow(Browser, 0);

        // The hold is set up before the job starts, as a short job could otherwise be over before
        // it is caught. Held at its first step, it gives the test all the time it needs to try
        // things on a busy window.
        THeldJob Held(Browser->Jobs(), THeldJob::First());
        if (Make)
            Child<QPushButton>(Browser, "sbtnMake")->click();
        else
            Browser->LoadArchive(Path);
        QVERIFY(Held.WaitUntilHeld());

        QVERIFY(Browser->Busy());
        // The window does not appear at once, so the check is repeated while events are handled
        // instead of being made a single time.
        QTRY_VERIFY(ShownProgressWindow() != nullptr); // once the job has run a moment
        const TfrmProgress* Progress = ShownProgressWindow();
        QVERIFY(!Progress->lbStatus->text().isEmpty());
        QCOMPARE(Browser->cursor().shape(), Qt::BusyCursor);
        QVERIFY(NoOverrideCursor()); // the other windows are not busy
        QVERIFY(!Child<QPushButton>(Browser, "sbtnMake")->isEnabled());
        QVERIFY(!Child<QPushButton>(Browser, "sbtnSorting")->isEnabled());
        // Triggering the action goes round the disabled button. The refusal must therefore sit in
        // the sorting itself, not only in the state of the button.
        Child<QAction>(Browser, "ByFileNameDescent1")->trigger();
        QCOMPARE(RowTexts(Browser), RowsBefore);
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        // A second load is dropped without a message, not queued: FileName() keeps the first path,
        // and after the job the rows are still those of the first archive.
        Browser->LoadArchive(Other);
        QCOMPARE(Browser->FileName(), Path);
        QCOMPARE(OpenedEntries, 0);
        QCOMPARE(BeforeMake, Make ? 1 : 0);
        QVERIFY(Answers.Errors.isEmpty());
        // The job cannot end while it is held, so the release has to come before the wait.
        Held.Release();
        QVERIFY(WaitForJob(Browser));

        // The job completed, and the window works again.
        ProcessDeletes();
        // Pending deletions have just been carried out. The window must still be there, which
        // shows that nothing done during the job had quietly arranged for it to go.
        QVERIFY(!Watched.isNull());
        QVERIFY(!Browser->Busy());
        QCOMPARE(Browser->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(ShownProgressWindow() == nullptr);
        QCOMPARE(RowTexts(Browser), (QStringList{"beta.txt", "Alpha.txt", "Charlie.pcx"}));
        QCOMPARE(ReadBack(Path, *FFolder / "check/").size(), size_t(3));
        // The path is copied while the window exists, because closing frees the archive that knows
        // it.
        const std::string WorkPath = Browser->Archive()->WorkPath();
        QVERIFY(InMdiArea ? Browser->parentWidget()->close() : Browser->close());
        ProcessDeletes();
        QVERIFY(Watched.isNull());
        QVERIFY(!PathExists(WorkPath));
    }

    // ---- cancelling a job --------------------------------------------------------------

    void cancelJob_data() {
        QTest::addColumn<bool>("Make");
        QTest::addColumn<int>("Stage");
        QTest::addColumn<int>("Step"); // 0: the stage's last step
        QTest::addColumn<bool>("ByButton");
        QTest::newRow("load, at the start") << false << int(psPreparing) << 0 << true;
        QTest::newRow("load, in the middle") << false << int(psReadData) << 2 << false;
        QTest::newRow("load, at the end") << false << int(psReadData) << 0 << true;
        QTest::newRow("make, at the start") << true << int(psWriteHeader) << 1 << true;
        QTest::newRow("make, in the middle") << true << int(psWriteData) << 2 << false;
        QTest::newRow("make, at the end") << true << int(psWriteData) << 0 << true;
    }

    // A cancelled load closes the window and takes its workspace along; a cancelled Make
    // leaves the file byte for byte, and the window, its rows, marks and caption as before.
    void cancelJob() {
        QFETCH(bool, Make);
        QFETCH(int, Stage);
        QFETCH(int, Step);
        QFETCH(bool, ByButton);
        TTestDialogs Answers;
        const std::string Path = WriteArchive("sprites.lod", LodBytes(kMakeable));
        const TBytes Original = ReadFileBytes(Path);
        TfrmMDIChildFiles* Browser = NewBrowser();
        const QPointer<TfrmMDIChildFiles> Watched(Browser);
        Browser->setWindowTitle(QStringLiteral("sprites.lod"));
        QStringList Rows;
        if (Make) {
            LoadAndWait(Browser, Path);
            Browser->SortItems(skNameDescending);
            WriteFileBytes(Browser->Archive()->WorkPath() + "Alpha.txt", TBytes(77, 0x41));
            // The marks are brought up to date before caption and rows are noted, so that the
            // comparison after the cancel starts from a window that already shows the edit.
            Browser->RefreshChangeMarks();
            Rows = RowTexts(Browser);
        }
        const QString Caption = Browser->windowTitle();
        const std::vector<std::string> Files = FolderNames(FFolder->Path());
        const auto At = static_cast<TProgressStage>(Stage);
        // Starts listening before the job so that the cancel message is caught. It is a separate
        // object and can still be read when a cancelled load has deleted the window.
        const TStatusTexts Status(Browser);
        THeldJob Held(Browser->Jobs(), At == psPreparing ? THeldJob::First()
                                       : Step == 0       ? THeldJob::LastOf(At)
                                                         : THeldJob::StepOf(At, Step));
        if (Make)
            Child<QPushButton>(Browser, "sbtnMake")->click();
        else
            Browser->LoadArchive(Path);
        QVERIFY(Held.WaitUntilHeld());
        // Makes sure that the job stands where the data row wants it. Otherwise a cancel meant for
        // the middle might be tested somewhere else without notice.
        QCOMPARE(int(Held.HeldAt().Stage), Stage);
        const std::string Workspace = Browser->Archive()->WorkPath();
        if (ByButton)
            Child<QPushButton>(Browser->Jobs().ProgressWindow(), "btnCancel")->click();
        else
            Browser->CancelOperation();
        // The request is noted at once, but the job is still held and can react only after the
        // release. Cancelling does not wait for the job to end.
        QVERIFY(Browser->Jobs().Cancelling());
        Held.Release();
        QVERIFY(WaitForJob(Browser));
        ProcessDeletes();

        QCOMPARE(Answers.Errors.size(), 0); // a cancel is quiet
        QCOMPARE(ReadFileBytes(Path), Original);
        QCOMPARE(Status.Last,
                 QStringLiteral("Cancelled: %1 sprites.lod")
                     .arg(Make ? QStringLiteral("Making") : QStringLiteral("Loading")));
        if (!Make) {
            QVERIFY(Watched.isNull());
            QVERIFY(!PathExists(Workspace));
            QCOMPARE(FolderNames(TempPath()), std::vector<std::string>{}); // nor its info file
            return;
        }
        // Compares the folder's list of names with the one taken before the job. A file half
        // written beside the archive would show up here even though the archive itself is
        // unchanged.
        QCOMPARE(FolderNames(FFolder->Path()), Files); // nothing left beside the archive
        QVERIFY(!Watched.isNull());
        QVERIFY(!Browser->Busy());
        QCOMPARE(RowTexts(Browser), Rows);
        QCOMPARE(Browser->windowTitle(), Caption);
        QVERIFY(Browser->isWindowModified()); // the edit is still to be made
        QVERIFY(Child<QPushButton>(Browser, "sbtnMake")->isEnabled());
        MakeAndWait(Browser); // and is made at the next try
        // Index 1 is "Alpha.txt" in the loaded order, though the view is sorted by name
        // descending. The 77 bytes are those of the edit made before the cancelled attempt, so it
        // was not lost.
        QCOMPARE(ReadBack(Path, *FFolder / "check/")[1].Size, 77);
    }

    // Two browsers make their archives at the same time, each with its own progress
    // window; the first, held half-way, does not keep the second from ending.
    void twoBrowsersMakeAtOnce() {
        TTestDialogs Answers;
        TfrmMDIChildFiles* First = NewBrowser();
        TfrmMDIChildFiles* Second = NewBrowser();
        const std::string FirstPath = WriteArchive("first.lod", LodBytes(kMakeable));
        const std::string SecondPath =
            WriteArchive("second.lod", LodBytes({{"x.txt", 3}, {"y.txt", 5}}));
        LoadAndWait(First, FirstPath);
        LoadAndWait(Second, SecondPath);
        WriteFileBytes(First->Archive()->WorkPath() + "Alpha.txt", TBytes(11, 1));
        WriteFileBytes(Second->Archive()->WorkPath() + "y.txt", TBytes(22, 2));

        THeldJob Held(First->Jobs(), THeldJob::StepOf(psWriteData, 2));
        Child<QPushButton>(First, "sbtnMake")->click();
        QVERIFY(Held.WaitUntilHeld());
        // Runs the second job from start to end while the first is standing still. This would hang
        // or time out if both had to wait for one worker or one lock.
        MakeAndWait(Second);
        QVERIFY(First->Busy());
        QVERIFY(!Second->Busy());
        QCOMPARE(ReadBack(SecondPath, *FFolder / "check2/")[1].Size, 22);
        Held.Release();
        QVERIFY(WaitForJob(First));
        QCOMPARE(ReadBack(FirstPath, *FFolder / "check1/")[1].Size, 11);
        QCOMPARE(Answers.Errors.size(), 0);
    }

    // While "Make" writes the entries, the list shows them as they were when it began (the
    // rows' tool tips and painting read the same snapshot); the new sizes come at its end.
    void rowsPaintTheSnapshotWhileMaking() {
        std::string Path;
        TfrmMDIChildFiles* Browser = LoadedBrowser(kMakeable, &Path);
        WriteFileBytes(Browser->Archive()->WorkPath() + "Alpha.txt", TBytes(4321, 0x41));
        // The file in the workspace already has 4321 bytes, but the tip still says 300: it takes
        // the size from the entry, which changes only through "Make".
        QCOMPARE(EntryList(Browser)
                     ->model()
                     ->data(EntryList(Browser)->model()->index(1, 0), Qt::ToolTipRole)
                     .toString()
                     .contains(QStringLiteral("300")),
                 true);
        // The last step of writing is the latest point at which the rows must still show the old
        // values, and the one where a list reading the live entries would most likely give itself
        // away.
        THeldJob Held(Browser->Jobs(), THeldJob::LastOf(psWriteData));
        Child<QPushButton>(Browser, "sbtnMake")->click();
        QVERIFY(Held.WaitUntilHeld());
        // repaint() draws at once, within this call, so the rows are really painted while the job
        // is under way and not some time after it.
        EntryList(Browser)->viewport()->repaint();
        const QString Tip = EntryList(Browser)
                                ->model()
                                ->data(EntryList(Browser)->model()->index(1, 0), Qt::ToolTipRole)
                                .toString();
        QVERIFY2(Tip.contains(QStringLiteral("300")), qPrintable(Tip));
        Held.Release();
        QVERIFY(WaitForJob(Browser));
        QCOMPARE(Browser->EntryOfRow(1)->Size, 4321);
    }

    // ---- closing -------------------------------------------------------------------

    void closing_data() {
        QTest::addColumn<QString>("How");
        QTest::newRow("closed") << "close";
        QTest::newRow("sub-window closed") << "sub-window";
        QTest::newRow("destroyed without closing") << "delete";
    }

    // However the window goes, the workspace folder and the info file go with it.
    void closing() {
        QFETCH(QString, How);
        const std::string Path = WriteArchive("sprites.lod", LodBytes(kMakeable));
        QMdiArea Area;
        TfrmMDIChildFiles* Browser = nullptr;
        if (How == "sub-window") {
            Area.show();
            Browser = new TfrmMDIChildFiles(&Area, &THMM3DataFile::Create);
            Browser->Archive()->TempPath = TempPath();
        } else {
            Browser = NewBrowser();
        }
        LoadAndWait(Browser, Path);
        QPointer<TfrmMDIChildFiles> Watched(Browser);
        // Both paths are noted, and both found to exist, before the window goes. Without that a
        // wrong path would make the later checks pass for no reason.
        const std::string WorkPath = Browser->Archive()->WorkPath();
        const std::string InfoFile = TempPath() + Browser->Archive()->InfoFileName();
        QVERIFY(PathExists(WorkPath));
        QVERIFY(PathExists(InfoFile));

        if (How == "close")
            QVERIFY(Browser->close());
        else if (How == "sub-window")
            QVERIFY(Browser->parentWidget()->close());
        else
            delete Browser;
        ProcessDeletes();

        QVERIFY(Watched.isNull());
        QVERIFY(!PathExists(WorkPath));
        QVERIFY(!PathExists(InfoFile));
        // Only what the browser created for itself may vanish; the archive that was opened stays
        // on the disk.
        QVERIFY(PathExists(Path));
        QVERIFY(Area.subWindowList().isEmpty());
        QVERIFY(NoOverrideCursor());
    }

    // ---- files that are no archive, and damaged archives ------------------------------

    void refusedFile_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("random bytes as LOD")
            << "bad.lod" << QByteArray("\x8e\x02 random bytes, no archive at all")
            << "The file does not begin with \"LOD\" and a zero byte, so it is not a LOD archive.";
        // The length 4 takes in the zero that ends the literal, so the file holds "LOD" and a zero
        // byte. Its beginning is right and only its length is wrong, which leads to the message
        // about 8 bytes and not to the one about the beginning.
        QTest::newRow("short LOD") << "short.lod" << QByteArray("LOD", 4)
                                   << "The file is shorter than 8 bytes, too short for a LOD "
                                      "archive.";
        QTest::newRow("short SND") << "short.snd" << QByteArray("\x01\x02", 2)
                                   << "The file is shorter than 4 bytes, too short for an SND "
                                      "archive.";
    }

    // The open is refused with the file and the reason, and "Make" is not offered.
    void refusedFile() {
        QFETCH(QString, Name);
        QFETCH(QByteArray, Content);
        QFETCH(QString, Reason);
        TTestDialogs Answers;
        const TBytes Bytes(Content.begin(), Content.end());
        const std::string Path = WriteArchive(Name.toStdString(), Bytes);
        TfrmMDIChildFiles* Browser =
            NewBrowser(Name.endsWith(QStringLiteral(".snd")) ? &THMM3SoundFile::Create
                                                             : &THMM3DataFile::Create);

        LoadAndWait(Browser, Path);

        // Both values go in with one arg() call. In two calls, a "%2" that happened to stand in
        // the path would be taken for the second place.
        const QString Message = QStringLiteral("Cannot open archive \"%1\". %2")
                                    .arg(QString::fromStdString(Path), Reason);
        QCOMPARE(Answers.ErrorTexts(), QStringList{Message});
        // isHidden() asks whether the label itself was hidden, whatever the state of the windows
        // around it.
        QVERIFY(!Child<QLabel>(Browser, "lbWarning")->isHidden());
        QCOMPARE(Child<QLabel>(Browser, "lbWarning")->text(), Message);
        QCOMPARE(RowCount(Browser), 0);
        QVERIFY(!Child<QPushButton>(Browser, "sbtnMake")->isEnabled());
        MakeAndWait(Browser);
        QCOMPARE(ReadFileBytes(Path), Bytes);
        QCOMPARE(Answers.ConfirmRequests.size(), 0);
    }

    // The damage is shown; "Make" asks before it replaces the file, and only until it has.
    void damagedArchive() {
        TTestDialogs Answers;
        std::vector<std::pair<std::string, int>> Items;
        for (int i = 0; i < 900; ++i)
            Items.emplace_back("s" + std::to_string(i) + ".wav", 1000);
        TBytes Cut = SndBytes(Items);
        // The count takes 4 bytes, and (1000 - 4) / 48 gives 20 whole records with 36 bytes left
        // over. The data of the first entry would start at 4 + 900 * 48 = 43204, far behind the
        // cut, so no entry has any of its data.
        Cut.resize(1000); // 20 records, and none of their data
        const std::string Path = WriteArchive("heroes.snd", Cut);
        TfrmMDIChildFiles* Browser = NewBrowser(&THMM3SoundFile::Create);
        LoadAndWait(Browser, Path);

        const QString Damage = QStringLiteral(
            "The archive is damaged: its directory lists 900 entries, but the file holds only 20 "
            "of them; 20 entries are cut off, with data outside the file. What is missing reads "
            "as zeros.");
        QCOMPARE(RowCount(Browser), 20);
        QVERIFY(!Child<QLabel>(Browser, "lbWarning")->isHidden());
        QCOMPARE(Child<QLabel>(Browser, "lbWarning")->text(), Damage);
        QVERIFY(Child<QPushButton>(Browser, "sbtnMake")->isEnabled());

        // Each "Make" that asks uses up an answer from this list, so it is filled anew before the
        // next attempt.
        Answers.Confirms = {false};
        MakeAndWait(Browser);
        QCOMPARE(Answers.ConfirmRequests.size(), 1);
        QCOMPARE(Answers.ConfirmRequests[0].Text,
                 Damage + QStringLiteral("\n\nMake replaces \"%1\" with an archive of the 20 "
                                         "entries listed here, their missing data as zeros. "
                                         "Replace it?")
                              .arg(QString::fromStdString(Path)));
        QCOMPARE(Answers.ConfirmRequests[0].Parent.data(), Browser);
        QCOMPARE(ReadFileBytes(Path), Cut); // declined: untouched

        Answers.Confirms = {true};
        MakeAndWait(Browser);
        QCOMPARE(Answers.ConfirmRequests.size(), 2);
        const TBytes Written = ReadFileBytes(Path);
        QCOMPARE(Int32At(Written, 0), 20);
        // The new file is whole: 4 bytes for the count, 960 for 20 records and 20 * 1000 for the
        // data, 20964 in all. Each entry keeps the size its record stated, with zeros in place of
        // what was missing.
        QCOMPARE(Written.size(), size_t(4 + 20 * 48 + 20 * 1000));
        QVERIFY(Child<QLabel>(Browser, "lbWarning")->isHidden());
        MakeAndWait(Browser); // the file is whole now: no question
        QCOMPARE(Answers.ConfirmRequests.size(), 2);

        // A whole archive shows no warning and asks nothing.
        TfrmMDIChildFiles* Whole = LoadedBrowser(kMakeable);
        QVERIFY(Child<QLabel>(Whole, "lbWarning")->isHidden());
        MakeAndWait(Whole);
        QCOMPARE(Answers.ConfirmRequests.size(), 2);
        QVERIFY(Answers.Errors.isEmpty());
    }
};

// Provides main(), which runs each private slot as a test with init() and cleanup() around every
// data row. The .moc file must be included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(TArchiveBrowserTest)
#include "tst_ufrmChildWindowFiles.moc"
