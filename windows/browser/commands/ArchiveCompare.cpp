/*
 * Compares two archive files, shows the result in the browser's list and offers a patch or a
 * side-by-side view of it. CompareArchives does the reading within a job and returns a
 * self-contained result; TComparePanel::Start takes that over and hands the rows their states.
 * From then on rows refer back to the panel's comparison items by index, and rows for entries of
 * the other archive point into the directory the panel owns. End must therefore detach the rows
 * before it frees that directory.
 */
#include "ArchiveCompare.h"

#include "model/FileKind.h"
#include "model/archivetools/ArchiveMerge.h"
#include "model/archivetools/EntryData.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "windows/browser/list/EntryListModel.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/browser/preview/PreviewPane.h"
#include "windows/jobs/CommandJob.h"
#include "windows/jobs/JobRunner.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/TextCodec.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace varnholt {

namespace {

// The extension the two versions of entry Name are written with, by its kind (never the
// entry's own name, which may hold "/" or ".."); empty for a kind not shown side by side.
QString VersionExtension(const std::string& Name) {
    switch (EntryKindOf(Name)) {
    case TFileKind::fkPCXImage:
        return QStringLiteral(".pcx");
    case TFileKind::fkSprite:
        return QStringLiteral(".def");
    default:
        return {};
    }
}

} // namespace

// Both directories are read first and moved into the result with an empty entry list, because the
// comparison in the second step works on them. Here and There in each entry are indexes into these
// two directories.
TArchiveComparison CompareArchives(const std::string& Here, const std::string& There, TJob& Job) {
    TArchiveComparison Comparison{
        Here, There, ReadArchiveDirectory(Here), ReadArchiveDirectory(There), {}};
    Comparison.Entries = CompareArchiveFiles(*Comparison.Here, Here, *Comparison.There, There, Job);
    return Comparison;
}

// The result runs parallel to File: element i is Archive's entry for File's entry i, or null when
// Archive has none at that offset with that name. The pointers belong to Archive.
std::vector<THMM3ArchiveEntry*> EntriesOfFile(const THMM3CustomArchive& Archive,
                                              const THMM3CustomArchive& File) {
    std::unordered_map<std::string, THMM3ArchiveEntry*> ByPlace;
    // An entry at offset 92 named "a.pcx" gets the key "92/a.pcx". The offset is all digits, so
    // the first "/" ends it and a "/" in the name cannot make two different places look alike.
    const auto Place = [](const THMM3ArchiveEntry& Entry) {
        return std::to_string(Entry.Offset) + '/' + Entry.NameText();
    };
    // emplace keeps the first entry when two have the same offset and name.
    for (int i = 0; i < Archive.Count(); ++i)
        ByPlace.emplace(Place(*Archive.GetEntry(i)), Archive.GetEntry(i));
    std::vector<THMM3ArchiveEntry*> Entries;
    Entries.reserve(static_cast<size_t>(File.Count()));
    for (int i = 0; i < File.Count(); ++i) {
        const auto Found = ByPlace.find(Place(*File.GetEntry(i)));
        Entries.push_back(Found != ByPlace.end() ? Found->second : nullptr);
    }
    return Entries;
}

// The child widgets belong to the panel, which stays hidden until Start shows it.
TComparePanel::TComparePanel(QWidget* Browser, TJobRunner& Jobs, TEntryListModel* Rows)
    : QFrame(Browser), FBrowser(Browser), FJobs(Jobs), FRows(Rows) {
    setObjectName(QStringLiteral("pnlCompare"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    lbCompare = new QLabel(this);
    lbCompare->setObjectName(QStringLiteral("lbCompare"));
    lbCompare->setWordWrap(true);
    cbDifferencesOnly = new QCheckBox(QStringLiteral("Show only differences"), this);
    cbDifferencesOnly->setObjectName(QStringLiteral("cbDifferencesOnly"));
    btnMakePatch = new QPushButton(QStringLiteral("Make patch..."), this);
    btnMakePatch->setObjectName(QStringLiteral("btnMakePatch"));
    btnEndCompare = new QPushButton(QStringLiteral("End comparison"), this);
    btnEndCompare->setObjectName(QStringLiteral("btnEndCompare"));

    // Three lines, so that the band fits the narrowest list.
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(btnMakePatch);
    Buttons->addWidget(btnEndCompare);
    Buttons->addStretch();
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(6, 4, 6, 4);
    Layout->setSpacing(4);
    Layout->addWidget(lbCompare);
    Layout->addWidget(cbDifferencesOnly);
    Layout->addLayout(Buttons);

    connect(cbDifferencesOnly, &QCheckBox::toggled, this,
            [this](bool Checked) { cbDifferencesOnlyToggled(Checked); });
    connect(btnMakePatch, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { btnMakePatchClick(); }));
    connect(btnEndCompare, &QPushButton::clicked, this, [this](bool) { End(); });
    hide();
}

TComparePanel::~TComparePanel() = default;

void TComparePanel::Start(TArchiveComparison Comparison, const THMM3CustomArchive& Archive) {
    // Ends an earlier comparison first, since its rows may point into the directory that FThere is
    // about to release.
    End();
    FHereFile = std::move(Comparison.HereFile);
    FThereFile = std::move(Comparison.ThereFile);
    FHere = std::move(Comparison.Here);
    FThere = std::move(Comparison.There);
    FComparisons = std::move(Comparison.Entries);
    FTempPath = Archive.TempPath;

    // The comparison's Here indexes count the entries of the file as read, not those of the
    // browser's archive, so they must be translated before rows can be marked.
    const std::vector<THMM3ArchiveEntry*> Listed = EntriesOfFile(Archive, *FHere);
    std::unordered_map<const THMM3ArchiveEntry*, TRowComparison> States;
    std::vector<TEntryListModel::TOtherRow> Others;
    FDifferences = 0;
    for (size_t i = 0; i < FComparisons.size(); ++i) {
        const TEntryComparison& Item = FComparisons[i];
        // The index i leads from a row back to its item in FComparisons; ShowBothVersions relies
        // on it, so that vector must keep its order while the comparison is shown.
        const TRowComparison Compared{Item.State, static_cast<int>(i)};
        FDifferences += Item.State != TEntryState::esSame;
        if (Item.Here >= 0) {
            // An entry of the file that the browser's archive does not list gets no state here,
            // though a difference in it is still counted above.
            if (const THMM3ArchiveEntry* Entry = Listed[static_cast<size_t>(Item.Here)])
                States.emplace(Entry, Compared);
        } else {
            const THMM3ArchiveEntry* Entry = FThere->GetEntry(Item.There);
            std::string Name = Entry->NameText();
            // Braced values are evaluated from left to right, so NameText reads Name before it is
            // moved from.
            Others.push_back({Entry, NameText(Name), std::move(Name), Compared});
        }
    }
    FRows->SetComparison(States, std::move(Others));
    lbCompare->setText(QStringLiteral("Compared with %1: %2 of %3 entries differ")
                           .arg(OtherArchiveName())
                           .arg(FDifferences)
                           .arg(FComparisons.size()));
    lbCompare->setToolTip(TextFromBytes(FThereFile));
    show();
    UpdateActions(false);
    emit RowsChanged();
}

// Does nothing, and emits nothing, when no comparison is active, so Start can call it every time.
void TComparePanel::End() {
    if (!Active())
        return;
    FRows->EndComparison(); // before the other archive's entries go
    FThere.reset();
    FHere.reset();
    FComparisons.clear();
    // Destroying the QTemporaryDir also deletes its folder with the versions written there.
    FVersions.reset();
    {
        // Without the blocker, clearing the check would call SetDifferencesOnly on rows whose
        // comparison has just ended and emit RowsChanged an extra time.
        const QSignalBlocker Quiet(cbDifferencesOnly);
        cbDifferencesOnly->setChecked(false);
    }
    hide();
    emit RowsChanged();
}

QString TComparePanel::OtherArchiveName() const {
    return TextFromBytes(ExtractFileName(FThereFile));
}

void TComparePanel::UpdateActions(bool Busy) {
    cbDifferencesOnly->setEnabled(!Busy);
    btnMakePatch->setEnabled(!Busy && FDifferences > 0);
    btnEndCompare->setEnabled(!Busy);
}

void TComparePanel::cbDifferencesOnlyToggled(bool Checked) {
    FRows->SetDifferencesOnly(Checked);
    emit RowsChanged();
}

// Collects the other archive's indexes of entries that are changed or only there. Of the
// Here/There pairs 0/0 same, 1/1 changed, 2/-1 and -1/2, the set gets 1 and 2. A cancelled dialog
// ends it without a job.
void TComparePanel::btnMakePatchClick() {
    TFileDialogOptions Options;
    Options.Title = QStringLiteral("Make patch");
    Options.Filter =
        QStringLiteral("LOD archives (*.lod);;SND archives (*.snd);;VID archives (*.vid)");
    Options.DefaultSuffix = QStringLiteral("lod");
    const QString File = Dialogs().GetSaveFileName(FBrowser, Options);
    if (File.isEmpty())
        return;
    std::unordered_set<int> Differing;
    for (const TEntryComparison& Item : FComparisons)
        if (Item.State != TEntryState::esSame && Item.There >= 0)
            Differing.insert(Item.There);
    // The job writes the patch only; the comparison shown stays as it is.
    auto Written = std::make_shared<int>(-1);
    // The job gets copies of all it needs and does not touch the panel, which may change or end
    // its comparison meanwhile. Written is shared by both functions and stays -1 until the patch
    // is saved, so a job that fails before that reports no count.
    RunCommandJob(
        FJobs, QStringLiteral("Making patch"),
        [Out = BytesFromText(File), There = FThereFile, Differing, TempPath = FTempPath,
         Written](TJob& Job) {
            const auto Patch =
                PatchArchive(Out, There, TMergeChoice::Only(Differing), TempPath, Job);
            Patch->SaveToFile(Out, Job);
            *Written = Patch->Count();
        },
        [Owner = QPointer<QWidget>(FBrowser), Written, File] {
            // The QPointer turns null if the browser is destroyed before the job finishes.
            if (*Written >= 0 && Owner)
                ShowStatusText(Owner,
                               QStringLiteral("Wrote %1 entries to %2").arg(*Written).arg(File));
        });
}

// Needs FVersions to hold a valid folder. A short write counts as a failure just as a file that
// does not open, and both throw.
std::string TComparePanel::WriteVersion(const THMM3CustomArchive& Archive, const std::string& File,
                                        int Index, const QString& Name) {
    const std::vector<uint8_t> Content = EntryContentOf(Archive, File, Index);
    const QString Path = FVersions->filePath(Name);
    QFile Out(Path);
    if (!Out.open(QIODevice::WriteOnly) ||
        Out.write(reinterpret_cast<const char*>(Content.data()),
                  static_cast<qint64>(Content.size())) != static_cast<qint64>(Content.size()))
        throw EWriteError("Cannot write \"" + BytesFromText(Path) + "\".");
    return BytesFromText(Path);
}

// Returns null when there is nothing to show side by side: no comparison, no state for the row, an
// entry that is not in both archives with different data, or a kind without an extension. A
// failure to write the versions throws instead.
QWidget* TComparePanel::ShowBothVersions(int Row) {
    const TRowComparison* Compared = FRows->RowComparison(Row);
    if (!Active() || Compared == nullptr)
        return nullptr;
    const TEntryComparison& Comparison = FComparisons[static_cast<size_t>(Compared->Item)];
    // There is negative for an entry that only this archive has. Raising it to 0 avoids a negative
    // index; the name read then is not used, as the state test below returns.
    const std::string Name = FThere->GetEntry(std::max(Comparison.There, 0))->NameText();
    const QString Extension = VersionExtension(Name);
    if (Comparison.State != TEntryState::esChanged || Extension.isEmpty())
        return nullptr;
    // Qt replaces the X letters to make a unique folder name. Assigning the new folder deletes the
    // one of the view opened before.
    FVersions = std::make_unique<QTemporaryDir>(TextFromBytes(FTempPath) +
                                                QStringLiteral("compare-XXXXXX"));
    if (!FVersions->isValid())
        throw EFCreateError("Cannot create a folder in \"" + FTempPath + "\".");
    // The fixed names "here" and "there" keep the two files apart in one folder, although both
    // versions have the same entry name.
    const std::string HereFile =
        WriteVersion(*FHere, FHereFile, Comparison.Here, QStringLiteral("here") + Extension);
    const std::string ThereFile =
        WriteVersion(*FThere, FThereFile, Comparison.There, QStringLiteral("there") + Extension);
    const QString Shown = TextFromBytes(Name);

    auto* Window = new QWidget(FBrowser, Qt::Window);
    Window->setObjectName(QStringLiteral("frmSideBySide"));
    // The window frees itself when closed and, as a child of the browser, goes with it at the
    // latest; a caller must not keep the returned pointer beyond that.
    Window->setAttribute(Qt::WA_DeleteOnClose);
    Window->setWindowTitle(Shown);
    auto* Layout = new QHBoxLayout(Window);
    for (const auto& [PaneName, File, Caption] :
         {std::tuple{"pnlHere", HereFile, TextFromBytes(ExtractFileName(FHereFile))},
          std::tuple{"pnlThere", ThereFile, TextFromBytes(ExtractFileName(FThereFile))}}) {
        auto* Column = new QVBoxLayout;
        auto* Label = new QLabel(Caption, Window);
        Column->addWidget(Label);
        auto* Pane = new TPreviewPane(Window);
        Pane->setObjectName(QLatin1String(PaneName));
        // The stretch of 1 gives spare height to the pane, so the caption keeps its own.
        Column->addWidget(Pane, 1);
        Layout->addLayout(Column);
        Pane->ShowFile(File);
    }
    Window->resize(700, 400);
    Window->show();
    return Window;
}

} // namespace varnholt
