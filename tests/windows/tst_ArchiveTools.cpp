// The archive tools of the browser's Command menu: Compare with... (the states in the list,
// the filter, the patch and the two versions side by side), Merge archive... (with the name-clash
// question, and Make writing the result) and Test archive (the message and the marks).
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "Jobs.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "model/archives/DataFile.h"
#include "windows/browser/EntryRowPainter.h"
#include "windows/browser/commands/ArchiveCompare.h"
#include "windows/browser/commands/ArchiveTools.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/preview/PreviewPane.h"
#include "windows/browser/ufrmChildWindowFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <cstdlib>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

QStringList EntryNames(const THMM3CustomArchive& Archive) {
    QStringList Names;
    for (int i = 0; i < Archive.Count(); ++i)
        Names.append(QString::fromStdString(Archive.GetEntry(i)->NameText()));
    return Names;
}

} // namespace

class TArchiveToolsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;
    std::unique_ptr<TfrmMDIChildFiles> FBrowser;

    TfrmMDIChildFiles* LoadedBrowser(const TBytes& Bytes) {
        const std::string Path = FFolder->Write("h3.lod", Bytes);
        FBrowser = std::make_unique<TfrmMDIChildFiles>(nullptr, &THMM3DataFile::Create);
        FBrowser->Archive()->TempPath = *FFolder / "Temp/";
        FBrowser->resize(400, 400);
        FBrowser->show();
        LoadAndWait(FBrowser.get(), Path);
        return FBrowser.get();
    }

    // The browser of ThreeEntries() compared with Other, written as mod.lod.
    TfrmMDIChildFiles* ComparedBrowser(const TBytes& Other) {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        Child<TArchiveTools>(Browser, "ArchiveTools")
            ->CompareWithFile(QString::fromStdString(FFolder->Write("mod.lod", Other)));
        WaitForJob(Browser);
        return Browser;
    }

    static TBytes ThreeEntries() {
        return BuildLod({{"alpha.txt", BytesOf("old alpha"), true},
                         {"beta.pcx", BytesOf("old beta")},
                         {"gamma.txt", BytesOf("old gamma"), true}});
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() {
        FBrowser.reset();
        FFolder.reset();
    }

    void commandsJoinTheCommandMenu() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        const QList<QAction*> Actions = Child<QMenu>(Browser, "pmCommand")->actions();
        QCOMPARE(Actions.at(Actions.size() - 3), Child<QAction>(Browser, "CompareWith1"));
        QCOMPARE(Actions.at(Actions.size() - 3)->text(), QStringLiteral("Compare with..."));
        QCOMPARE(Actions.at(Actions.size() - 2), Child<QAction>(Browser, "MergeArchive1"));
        QCOMPARE(Actions.last(), Child<QAction>(Browser, "TestArchive1"));
        QCOMPARE(Actions.last()->text(), QStringLiteral("Test archive"));
        QCOMPARE(Actions.at(Actions.size() - 2)->text(), QStringLiteral("Merge archive..."));
        QVERIFY(Actions.last()->isEnabled());

        // A new archive has no file to test yet, but takes a merge.
        FBrowser = std::make_unique<TfrmMDIChildFiles>(nullptr, &THMM3DataFile::Create);
        FBrowser->Archive()->TempPath = *FFolder / "Temp/";
        FBrowser->StartNewArchive(TFileKind::fkData);
        Child<QMenu>(FBrowser.get(), "pmCommand")->aboutToShow();
        QVERIFY(!Child<QAction>(FBrowser.get(), "TestArchive1")->isEnabled());
        QVERIFY(!Child<QAction>(FBrowser.get(), "CompareWith1")->isEnabled());
        QVERIFY(Child<QAction>(FBrowser.get(), "MergeArchive1")->isEnabled());
    }

    // The rows as "name=state" ("name" alone without a state), top to bottom, as a screen
    // reader tells them.
    static QStringList RowsWithStates(const QObject* Browser) {
        QStringList Texts;
        for (int i = 0; i < RowCount(Browser); ++i) {
            const QString State = RowAt(Browser, i).data(Qt::AccessibleDescriptionRole).toString();
            Texts << RowAt(Browser, i).data().toString() + (State.isEmpty() ? "" : "=" + State);
        }
        return Texts;
    }

    void compareShowsStatesInTheListFiltersAndMakesThePatch() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        const std::string Other =
            FFolder->Write("mod.lod", BuildLod({{"ALPHA.TXT", BytesOf("old alpha")},
                                                {"gamma.txt", BytesOf("new gamma"), true, 9},
                                                {"delta.def", BytesOf("delta"), true}}));
        TTestDialogs Dialogs;
        Dialogs.OpenAnswers = {QString::fromStdString(Other)};
        Child<QAction>(Browser, "CompareWith1")->trigger();
        WaitForJob(Browser);
        QVERIFY(Dialogs.Errors.isEmpty());
        // The list's own rows get their states; the entry only there follows them.
        QCOMPARE(RowsWithStates(Browser),
                 (QStringList{"alpha.txt=same", "beta.pcx=only here", "gamma.txt=changed",
                              "delta.def=only there"}));
        auto* Band = Child<QWidget>(Browser, "pnlCompare");
        QVERIFY(Band->isVisible());
        QCOMPARE(Child<QLabel>(Band, "lbCompare")->text(),
                 QStringLiteral("Compared with mod.lod: 3 of 4 entries differ"));
        QVERIFY(Child<QLabel>(Browser, "lbState")->isVisible());
        // The row only there is no entry of this archive: no command takes it.
        const auto* Rows = qobject_cast<const TEntryListModel*>(EntryList(Browser)->model());
        QCOMPARE(Rows->EntryOfRow(3), nullptr);
        QVERIFY(!(Rows->flags(RowAt(Browser, 3)) & Qt::ItemIsEditable));
        Child<QPushButton>(Browser, "sbtnPreview")->setChecked(true);
        SelectRow(Browser, 3);
        QTRY_COMPARE(Child<QLabel>(Browser, "lbPreviewMessage")->text(),
                     QStringLiteral("\"delta.def\" is only in mod.lod."));
        QVERIFY(RowAt(Browser, 2).data(Qt::ToolTipRole).toString().endsWith("\nCompared: changed"));

        Child<QCheckBox>(Band, "cbDifferencesOnly")->setChecked(true);
        QCOMPARE(RowsWithStates(Browser),
                 (QStringList{"beta.pcx=only here", "gamma.txt=changed", "delta.def=only there"}));
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("2 of 3 file(s)"));

        const QString Patch = QString::fromStdString(*FFolder / "patch.lod");
        Dialogs.SaveAnswers = {Patch};
        Child<QPushButton>(Band, "btnMakePatch")->click();
        WaitForJob(Browser);
        QVERIFY(Dialogs.Errors.isEmpty());
        auto Made = THMM3DataFile::Create();
        Made->TempPath = *FFolder / "Check/";
        Made->LoadFromFile(*FFolder / "patch.lod");
        QCOMPARE(EntryNames(*Made), (QStringList{"gamma.txt", "delta.def"}));
        QCOMPARE(ReadFileBytes(Made->WorkPath() + "gamma.txt"), BytesOf("new gamma"));

        // Ending the comparison gives the list back as it was.
        Child<QPushButton>(Band, "btnEndCompare")->click();
        QCOMPARE(RowsWithStates(Browser), (QStringList{"alpha.txt", "beta.pcx", "gamma.txt"}));
        QVERIFY(!Band->isVisible());
        QVERIFY(!Child<QLabel>(Browser, "lbState")->isVisible());
        QCOMPARE(Child<QLabel>(Browser, "lbCount")->text(), QStringLiteral("3 file(s)"));
    }

    void statesStayWithTheirEntriesAcrossEditsAndEndAtMake() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = ComparedBrowser(
            BuildLod({{"beta.pcx", BytesOf("new beta")}, {"zeta.txt", BytesOf("z")}}));
        Child<QAction>(Browser, "Bynameascent1")->trigger(); // sorted: the other rows stay last
        Dialogs.Confirms = {true};
        SelectRow(Browser, 0); // alpha.txt
        Child<QAction>(Browser, "Delete1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(RowsWithStates(Browser),
                 (QStringList{"beta.pcx=changed", "gamma.txt=only here", "zeta.txt=only there"}));
        Child<QPushButton>(Browser, "sbtnMake")->click();
        WaitForJob(Browser);
        QVERIFY(Dialogs.Errors.isEmpty());
        QCOMPARE(RowsWithStates(Browser), (QStringList{"beta.pcx", "gamma.txt"}));
        QVERIFY(!Child<QWidget>(Browser, "pnlCompare")->isVisible());
    }

    void aStateShowsInItsColumnBeforeTheSize() {
        const QFontMetrics Metrics(QFont{});
        THMM3ArchiveEntry Entry;
        Entry.Size = 123456789;
        Entry.PackedSize = 100;
        for (const int Width : {250, 265, 280, 320, 600}) {
            const QRect Rect(0, 0, Width, 20);
            const TRowLayout Row = TEntryRowPainter::LayoutRow(
                Metrics, QPalette(), Rect, QStringLiteral("SomeName.def"), &Entry, false, Width,
                false, nullptr, EntryStateText(TEntryState::esOnlyThere));
            QVERIFY(Row.ShowState && Row.ShowSize);
            QVERIFY(Rect.contains(Row.StateRect));
            QVERIFY(Metrics.horizontalAdvance(Row.StateText) <= Row.StateRect.width());
            QVERIFY(Row.StateRect.right() < Row.SizeRect.left());
            // "packed" shows whole before the state, or not at all.
            QVERIFY(!Row.ShowPacked || Row.PackedRect.right() < Row.StateRect.left());
            QVERIFY(!Row.ShowPacked ||
                    Row.PackedRect.width() >= Metrics.horizontalAdvance(QStringLiteral("packed")));
        }
    }

    void aChangedPictureShowsBothVersionsSideBySide() {
        TTestDialogs Dialogs;
        TfrmMDIChildFiles* Browser = ComparedBrowser(
            BuildLod({{"beta.pcx", BytesOf("new beta")}, {"alpha.txt", BytesOf("x")}}));
        auto* Band = Child<TComparePanel>(Browser, "pnlCompare");
        QCOMPARE(Band->ShowBothVersions(0), nullptr); // alpha.txt, a text: no pictures
        // A double click on beta.pcx shows both versions.
        QListView* List = EntryList(Browser);
        SelectRow(Browser, 1);
        QTest::mouseDClick(List->viewport(), Qt::LeftButton, {},
                           List->visualRect(RowAt(Browser, 1)).center());
        QWidget* Both = nullptr;
        QTRY_VERIFY((Both = Browser->findChild<QWidget*>(QStringLiteral("frmSideBySide"))));
        QCOMPARE(Both->windowTitle(), QStringLiteral("beta.pcx"));
        const auto* Here = Child<TPreviewPane>(Both, "pnlHere");
        const auto* There = Child<TPreviewPane>(Both, "pnlThere");
        QCOMPARE(ReadFileBytes(Here->FileName()), BytesOf("old beta"));
        QCOMPARE(ReadFileBytes(There->FileName()), BytesOf("new beta"));
        QTRY_VERIFY(Here->mapTo(Both, QPoint(0, 0)).x() < There->mapTo(Both, QPoint(0, 0)).x());
    }

    void testSaysAllEntriesAreWhole() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        TTestDialogs Dialogs;
        Child<QAction>(Browser, "TestArchive1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Dialogs.Messages.size(), 1);
        QCOMPARE(Dialogs.Messages.first().Text, QStringLiteral("All 3 entries are whole."));
        QVERIFY(Dialogs.Errors.isEmpty());
    }

    void testListsAndMarksTheDamagedEntries() {
        // beta.pcx runs past the end of the file; gamma.txt inflates to fewer bytes than
        // its directory lists. Both load (their missing bytes as zeros).
        TBytes Lod = BuildLod({{"alpha.txt", BytesOf("old alpha"), true},
                               {"gamma.txt", BytesOf("old gamma"), true, 6, 20},
                               {"beta.pcx", BytesOf("old beta")}});
        Lod.resize(Lod.size() - 3);
        TfrmMDIChildFiles* Browser = LoadedBrowser(Lod);
        TTestDialogs Dialogs;
        Child<QAction>(Browser, "TestArchive1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Dialogs.Messages.size(), 1);
        QCOMPARE(Dialogs.Messages.first().Text,
                 QStringLiteral("2 of 3 entries are damaged:\n"
                                "gamma.txt: stream short: inflates to 9 of 20 bytes\n"
                                "beta.pcx: data outside the file"));
        const auto* Tools = Child<TArchiveTools>(Browser, "ArchiveTools");
        const THMM3CustomArchive& Archive = *Browser->Archive();
        QVERIFY(!Tools->Damaged(Archive.GetEntry(0)));
        QVERIFY(Tools->Damaged(Archive.GetEntry(1)));
        QVERIFY(Tools->Damaged(Archive.GetEntry(2)));

        // Make writes every entry whole: the marks go.
        Dialogs.Confirms = {true}; // replace the damaged archive
        MakeAndWait(Browser);
        QVERIFY(!Tools->Damaged(Browser->Archive()->GetEntry(1)));
    }

    // Damage is one mark of the row, whoever found it: the load marks what it could not read
    // whole, Test archive replaces the marks with its own, a deleted entry's mark goes, and
    // Make clears them. A marked row says "damaged" and why in its tool tip.
    void damageIsOneMarkOfTheRowSetByTheLoadAndByTheTest() {
        TBytes Lod = BuildLod({{"alpha.txt", BytesOf("old alpha"), true},
                               {"gamma.txt", BytesOf("old gamma"), true, 6, 20},
                               {"beta.pcx", BytesOf("old beta")}});
        Lod.resize(Lod.size() - 3); // beta.pcx runs past the end of the file
        TfrmMDIChildFiles* Browser = LoadedBrowser(Lod);
        auto* Rows = qobject_cast<TEntryListModel*>(EntryList(Browser)->model());
        const auto Marked = [&] {
            QStringList Names;
            for (int Row = 0; Row < Rows->rowCount(); ++Row)
                if (Rows->EntryDamaged(Rows->EntryOfRow(Row)))
                    Names << Rows->TextOfRow(Row) + QLatin1Char(' ') + Rows->RowNote(Row).Word;
            return Names;
        };
        QCOMPARE(Marked(), QStringList({"gamma.txt damaged", "beta.pcx damaged"}));
        const QString LoadReason = RowAt(Browser, 1).data(Qt::ToolTipRole).toString();
        QVERIFY(!LoadReason.startsWith(QStringLiteral("Test archive:")));

        TTestDialogs Dialogs;
        Child<QAction>(Browser, "TestArchive1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Marked(), QStringList({"gamma.txt damaged", "beta.pcx damaged"}));
        QCOMPARE(RowAt(Browser, 1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Test archive: stream short: inflates to 9 of 20 bytes"));
        // A damaged entry's name is drawn in the problem colour, a whole one's is not.
        const auto NameIsRed = [&](int Row) {
            const QRect Rect(0, 0, 400, Browser->RowHeightForFont());
            QImage Image(Rect.size(), QImage::Format_RGB32);
            {
                QPainter Canvas(&Image);
                Browser->ListBox1DrawItem(Canvas, Row, Rect, false);
            }
            const TRowLayout Layout = TEntryRowPainter::LayoutRow(
                QFontMetrics(EntryList(Browser)->font()), EntryList(Browser)->palette(), Rect,
                Rows->TextOfRow(Row), Rows->RecordOfRow(Row), false, 400);
            const QColor Red = TEntryRowPainter::ProblemColor();
            for (int Y = Layout.NameRect.top(); Y <= Layout.NameRect.bottom(); ++Y)
                for (int X = Layout.NameRect.left(); X <= Layout.NameRect.right(); ++X) {
                    const QColor Drawn(Image.pixel(X, Y));
                    if (std::abs(Drawn.red() - Red.red()) <= 40 &&
                        std::abs(Drawn.green() - Red.green()) <= 50 &&
                        std::abs(Drawn.blue() - Red.blue()) <= 50)
                        return true;
                }
            return false;
        };
        QVERIFY(NameIsRed(1));
        QVERIFY(!NameIsRed(0));

        SelectRow(Browser, 2);
        Dialogs.Confirms = {true};
        Child<QAction>(Browser, "Delete1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Marked(), QStringList({"gamma.txt damaged"}));
        QCOMPARE(Rows->Damaged().size(), size_t(1)); // the deleted entry's mark is gone too

        Dialogs.Confirms = {true}; // replace the damaged archive
        MakeAndWait(Browser);
        QCOMPARE(Marked(), QStringList());
        QCOMPARE(Rows->RowNote(1).Word, QString());
    }

    void mergeAsksAboutClashesAndMakeWritesIt() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        const std::string Source =
            FFolder->Write("mod.lod", BuildLod({{"ALPHA.TXT", BytesOf("mod alpha"), true},
                                                {"delta.def", BytesOf("mod delta"), true},
                                                {"Gamma.txt", BytesOf("mod gamma")}}));
        TTestDialogs Dialogs;
        Dialogs.OpenAnswers = {QString::fromStdString(Source)};
        Dialogs.ClashChoices = {TClashChoice::ccSkip, TClashChoice::ccReplace};
        Child<QAction>(Browser, "MergeArchive1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Dialogs.ClashRequests.size(), 2);
        QVERIFY(Dialogs.ClashRequests.first().Text.contains(QStringLiteral("\"alpha.txt\"")));
        QVERIFY(Dialogs.Errors.isEmpty());
        QCOMPARE(EntryNames(*Browser->Archive()),
                 (QStringList{"alpha.txt", "beta.pcx", "gamma.txt", "delta.def"}));
        QCOMPARE(RowCount(Browser), 4);

        MakeAndWait(Browser);
        auto Made = THMM3DataFile::Create();
        Made->TempPath = *FFolder / "Check/";
        Made->LoadFromFile(*FFolder / "h3.lod");
        QCOMPARE(ReadFileBytes(Made->WorkPath() + "alpha.txt"), BytesOf("old alpha"));
        QCOMPARE(ReadFileBytes(Made->WorkPath() + "gamma.txt"), BytesOf("mod gamma"));
        QCOMPARE(ReadFileBytes(Made->WorkPath() + "delta.def"), BytesOf("mod delta"));
        QCOMPARE(Made->GetEntry(2)->PackedSize, 0); // stored, as the source holds it
    }

    void aRefusedMergeChangesNothing() {
        TfrmMDIChildFiles* Browser = LoadedBrowser(ThreeEntries());
        const std::string Source = FFolder->Write(
            "mod.snd", BuildSnd({{"fine.wav", BytesOf("f")}, {"far-too-long-name.wav", {}}}));
        TTestDialogs Dialogs;
        Dialogs.OpenAnswers = {QString::fromStdString(Source)};
        Child<QAction>(Browser, "MergeArchive1")->trigger();
        WaitForJob(Browser);
        QCOMPARE(Dialogs.Errors.size(), 1);
        QVERIFY(Dialogs.Errors.first().Text.contains(QStringLiteral("far-too-long-name.wav")));
        QCOMPARE(EntryNames(*Browser->Archive()),
                 (QStringList{"alpha.txt", "beta.pcx", "gamma.txt"}));
    }
};

QTEST_MAIN(TArchiveToolsTest)
#include "tst_ArchiveTools.moc"
