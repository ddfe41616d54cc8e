/*
 * Adds comparing, merging and testing to the menu of an archive browser, which it reaches through
 * the functions and pointers in FBrowser. Comparing and testing work on the archive's file on
 * disk, while merging changes the archive the browser holds in memory and then calls Edited.
 * UpdateActions enables the commands to match and runs whenever the menu is about to open. A test
 * leaves its result in FDamaged as pointers to the browser's own entries, so ClearMarks has to be
 * called before those entries are freed or stand for other data.
 */
#include "ArchiveTools.h"

#include "model/ArchiveTest.h"
#include "model/CustomArchive.h"
#include "model/FileKind.h"
#include "windows/ArchiveCompare.h"
#include "windows/DialogSeam.h"
#include "windows/EntryTransfer.h"
#include "windows/ErrorDisplay.h"
#include "windows/FormSupport.h"
#include "windows/TextCodec.h"
#include "windows/ufrmProgress.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QMenu>

#include <memory>

namespace varnholt {

namespace {

constexpr int kListedDamage = 20; // the message names at most this many entries

// The archive's entry that the test's entry Tested is: the one of its name whose data lies
// where the file says (an entry left alone since the load or the last Make).
THMM3ArchiveEntry* EntryOfFile(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Tested) {
    // The offset tells entries of equal name apart: with two entries of one name at 100 and 500, a
    // tested entry at 500 finds the second. An entry whose offset or name no longer agrees with
    // the file gives nullptr.
    for (int i = 0; i < Archive.Count(); ++i) {
        THMM3ArchiveEntry* Entry = Archive.GetEntry(i);
        if (Entry->Offset == Tested.Offset && Entry->NameText() == Tested.NameText())
            return Entry;
    }
    return nullptr;
}

// The progress window for the time of one operation.
class TProgressScope {
public:
    // Sets the global frmProgress, so only one scope may exist at a time. The repaint draws the
    // window at once, because the work that follows holds up the event loop.
    TProgressScope() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        frmProgress = new TfrmProgress();
        frmProgress->show();
        frmProgress->repaint();
    }
    // Runs on an exception as well, so the wait cursor and the window never outlast the operation.
    ~TProgressScope() {
        delete frmProgress;
        frmProgress = nullptr;
        QApplication::restoreOverrideCursor();
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;
};

} // namespace

// The form is the parent and deletes this object with itself.
TArchiveTools::TArchiveTools(const TBrowser& Browser) : QObject(Browser.Form), FBrowser(Browser) {
    setObjectName(QStringLiteral("ArchiveTools"));
    FBrowser.Menu->addSeparator();
    CompareWith1 = FBrowser.Menu->addAction(QStringLiteral("Compare with..."));
    CompareWith1->setObjectName(QStringLiteral("CompareWith1"));
    connect(CompareWith1, &QAction::triggered, this,
            Guarded(FBrowser.Form, [this](bool) { CompareWith1Click(); }));
    MergeArchive1 = FBrowser.Menu->addAction(QStringLiteral("Merge archive..."));
    MergeArchive1->setObjectName(QStringLiteral("MergeArchive1"));
    connect(MergeArchive1, &QAction::triggered, this,
            Guarded(FBrowser.Form, [this](bool) { MergeArchive1Click(); }));
    TestArchive1 = FBrowser.Menu->addAction(QStringLiteral("Test archive"));
    TestArchive1->setObjectName(QStringLiteral("TestArchive1"));
    connect(TestArchive1, &QAction::triggered, this,
            Guarded(FBrowser.Form, [this](bool) { TestArchive1Click(); }));
    connect(FBrowser.Menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    // Gives the actions their right state before the menu is opened for the first time.
    UpdateActions();
}

// An archive with no file name yet can take a merge, but there is no file to compare or test.
void TArchiveTools::UpdateActions() {
    const bool MayEdit = FBrowser.MayEdit();
    const bool HasFile = !FBrowser.FileName().empty();
    CompareWith1->setEnabled(MayEdit && HasFile);
    MergeArchive1->setEnabled(MayEdit);
    TestArchive1->setEnabled(MayEdit && HasFile);
}

QColor TArchiveTools::DamagedMarkColor() {
    return QColor(200, 0, 0);
}

void TArchiveTools::ClearMarks() {
    FDamaged.clear();
}

void TArchiveTools::CompareWith1Click() {
    // Repeats the conditions of UpdateActions, so that a call made while the action's state is out
    // of date does nothing.
    if (!FBrowser.MayEdit() || FBrowser.FileName().empty())
        return;
    const QString File = ChooseArchive(QStringLiteral("Compare with"));
    if (!File.isEmpty())
        CompareWithFile(File);
}

void TArchiveTools::CompareWithFile(const QString& File) {
    if (FBrowser.FileName().empty())
        return;
    // No pointer is kept: the window deletes itself on closing, or goes with the form. Edits that
    // are not saved do not show in it, as it reads the file.
    auto* Window = new TfrmArchiveCompare(FBrowser.Form, FBrowser.FileName(), BytesFromText(File),
                                          FBrowser.Archive->TempPath);
    Window->show();
}

void TArchiveTools::MergeArchive1Click() {
    if (!FBrowser.MayEdit())
        return;
    const QString File = ChooseArchive(QStringLiteral("Merge archive"));
    if (!File.isEmpty())
        MergeArchiveFile(File);
}

QString TArchiveTools::ChooseArchive(const QString& Title) const {
    TFileDialogOptions Options;
    Options.Title = Title;
    Options.Filter = QStringLiteral("Archives (*.lod *.snd *.vid);;All files (*)");
    // An empty name means that nothing was chosen, and both callers then stop.
    return Dialogs().GetOpenFileName(FBrowser.Form, Options);
}

void TArchiveTools::MergeArchiveFile(const QString& File) {
    if (!FBrowser.MayEdit())
        return;
    const TTransferResult Result = MergeArchiveInto(FBrowser.Form, *FBrowser.Archive, File);
    // The browser is told before any failure is shown, since some entries may have been merged
    // although others failed.
    FBrowser.Edited();
    ShowStatusText(FBrowser.Form,
                   QStringLiteral("Merged %1 entries of %2").arg(Result.Done.size()).arg(File));
    if (!Result.Failures.isEmpty())
        ShowError(FBrowser.Form, Result.Failures.join(QLatin1Char('\n')));
}

void TArchiveTools::TestArchive1Click() {
    const std::string FileName = FBrowser.FileName();
    if (!FBrowser.MayEdit() || FileName.empty())
        return;
    // A separate archive object is filled from the file, so the indexes the test reports belong to
    // Tested and not to the browser's list, which may have been edited since.
    auto Tested = ArchiveClassOf(FileKindOf(FileName))();
    Tested->ReadDirectoryFromFile(FileName);
    QStringList Lines;
    int Damaged = 0;
    FDamaged.clear();
    {
        TProgressScope Progress;
        TArchiveTestEvents Events;
        // Each damaged entry is counted, but only the first 20 get a line and only those still
        // found in the browser get a mark. With 23 damaged, the message has 20 lines and then "...
        // and 3 more."
        Events.Damaged = [&](int Index, const std::string& Reason) {
            const THMM3ArchiveEntry& Entry = *Tested->GetEntry(Index);
            if (const THMM3ArchiveEntry* Listed = EntryOfFile(*FBrowser.Archive, Entry))
                FDamaged.insert(Listed);
            if (++Damaged <= kListedDamage)
                Lines << QStringLiteral("%1: %2").arg(TextFromBytes(Entry.NameText()),
                                                      QString::fromStdString(Reason));
        };
        TJob Job;
        // Uses the global window, which exists until the end of this block; the job must not
        // outlive it.
        Job.OnStep = [](const TJobProgress& Now) {
            frmProgress->UpdateProgress(Now.Name, psReadData, Now.Index, Now.Total);
        };
        TestArchiveEntries(*Tested, FileName, {}, Events, Job);
    }
    // Needed even when nothing is damaged, to remove the marks of an earlier test. The progress
    // window and the wait cursor are gone by now.
    FBrowser.Repaint();
    if (Damaged == 0) {
        Dialogs().ShowMessage(FBrowser.Form,
                              QStringLiteral("All %1 entries are whole.").arg(Tested->Count()));
        return;
    }
    if (Damaged > kListedDamage)
        Lines << QStringLiteral("... and %1 more.").arg(Damaged - kListedDamage);
    // The joined lines are filled in last, so a percent sign in an entry's name is not taken for a
    // place to fill.
    Dialogs().ShowMessage(FBrowser.Form, QStringLiteral("%1 of %2 entries are damaged:\n%3")
                                             .arg(Damaged)
                                             .arg(Tested->Count())
                                             .arg(Lines.join(QLatin1Char('\n'))));
}

} // namespace varnholt
