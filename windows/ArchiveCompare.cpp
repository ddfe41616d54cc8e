/*
 * Compares two archive files entry by entry and lists the result, which can be narrowed to the
 * differences, saved as a patch or opened for one entry. The constructor reads both directories
 * into FHere and FThere and builds FComparisons, whose Here and There are indexes into them.
 * FillRows then makes one row for each comparison and stores the comparison's index in the row.
 * The later handlers go from that index back to the directories, so the three members must not
 * change once the rows exist. A double click writes both versions of an entry into a temporary
 * folder and hands the files to two preview panes.
 */
#include "ArchiveCompare.h"

#include "model/ArchiveMerge.h"
#include "model/EntryData.h"
#include "model/FileKind.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "windows/DialogSeam.h"
#include "windows/ErrorDisplay.h"
#include "windows/FormSupport.h"
#include "windows/PreviewPane.h"
#include "windows/TextCodec.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace varnholt {

namespace {

constexpr int kIndexRole = Qt::UserRole; // the row's place in the comparisons

// Judges by the entry's name alone, so a row can be turned down before any content is read or
// written.
bool ShowsSideBySide(const std::string& Name) {
    const TFileKind Kind = EntryKindOf(Name);
    return Kind == TFileKind::fkPCXImage || Kind == TFileKind::fkSprite;
}

} // namespace

TfrmArchiveCompare::TfrmArchiveCompare(QWidget* Owner, const std::string& Here,
                                       const std::string& There, const std::string& TempPath)
    : QWidget(Owner, Qt::Window), FHereFile(Here), FThereFile(There), FTempPath(TempPath) {
    setObjectName(QStringLiteral("frmArchiveCompare"));
    // The window frees itself when it is closed, so a pointer to it is not valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(
        QStringLiteral("Compare %1 with %2")
            .arg(TextFromBytes(ExtractFileName(Here)), TextFromBytes(ExtractFileName(There))));
    FHere = ReadArchiveDirectory(Here);
    FThere = ReadArchiveDirectory(There);
    FComparisons = CompareArchiveFiles(*FHere, Here, *FThere, There);

    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    cbDifferencesOnly = new QCheckBox(QStringLiteral("Show only differences"), this);
    cbDifferencesOnly->setObjectName(QStringLiteral("cbDifferencesOnly"));
    btnMakePatch = new QPushButton(QStringLiteral("Make patch..."), this);
    btnMakePatch->setObjectName(QStringLiteral("btnMakePatch"));
    tvEntries = new QTreeWidget(this);
    tvEntries->setObjectName(QStringLiteral("tvEntries"));
    tvEntries->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("State")});
    tvEntries->setRootIsDecorated(false);
    tvEntries->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tvEntries->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* Tools = new QHBoxLayout;
    Tools->addWidget(cbDifferencesOnly);
    Tools->addStretch();
    Tools->addWidget(btnMakePatch);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(lbSummary);
    Layout->addLayout(Tools);
    Layout->addWidget(tvEntries);

    connect(cbDifferencesOnly, &QCheckBox::toggled, this,
            [this](bool Checked) { cbDifferencesOnlyToggled(Checked); });
    connect(btnMakePatch, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { btnMakePatchClick(); }));
    connect(tvEntries, &QTreeWidget::itemDoubleClicked, this,
            Guarded(this, [this](QTreeWidgetItem* Item, int) { tvEntriesDoubleClick(Item); }));
    // Needs the comparisons and the label, button and tree made above, and runs once: it appends
    // rows without clearing the tree.
    FillRows();
    resize(420, 400);
}

// Defined here because the header only declares QTemporaryDir, and the unique_ptr to it needs the
// full type to destroy it.
TfrmArchiveCompare::~TfrmArchiveCompare() = default;

// The switch has no default, so that a compiler can warn of a state without a text; esSame leaves
// it for the return at the end.
QString TfrmArchiveCompare::StateText(TEntryState State) {
    switch (State) {
    case TEntryState::esOnlyHere:
        return QStringLiteral("only here");
    case TEntryState::esOnlyThere:
        return QStringLiteral("only there");
    case TEntryState::esChanged:
        return QStringLiteral("changed");
    case TEntryState::esSame:
        break;
    }
    return QStringLiteral("same");
}

void TfrmArchiveCompare::FillRows() {
    int Differences = 0;
    for (size_t i = 0; i < FComparisons.size(); ++i) {
        const TEntryComparison& Item = FComparisons[i];
        // A negative There marks an entry the second archive lacks, and only then is the name
        // taken from the first one. A changed entry therefore shows the second archive's spelling
        // of its name.
        const THMM3ArchiveEntry& Entry =
            Item.There >= 0 ? *FThere->GetEntry(Item.There) : *FHere->GetEntry(Item.Here);
        auto* Row = new QTreeWidgetItem(tvEntries,
                                        {TextFromBytes(Entry.NameText()), StateText(Item.State)});
        Row->setData(0, kIndexRole, static_cast<int>(i));
        // The comparison counts as 1 or 0. With five comparisons of which two are esSame,
        // Differences ends at 3 and the label reads "3 of 5 entries differ".
        Differences += Item.State != TEntryState::esSame;
    }
    lbSummary->setText(
        QStringLiteral("%1 of %2 entries differ").arg(Differences).arg(FComparisons.size()));
    btnMakePatch->setEnabled(Differences > 0);
}

// Rows are hidden and not removed, so clearing the box brings them back in their old places
// without another comparison.
void TfrmArchiveCompare::cbDifferencesOnlyToggled(bool Checked) {
    for (int Row = 0; Row < tvEntries->topLevelItemCount(); ++Row) {
        QTreeWidgetItem* Item = tvEntries->topLevelItem(Row);
        const auto& Comparison =
            FComparisons[static_cast<size_t>(Item->data(0, kIndexRole).toInt())];
        Item->setHidden(Checked && Comparison.State == TEntryState::esSame);
    }
}

void TfrmArchiveCompare::btnMakePatchClick() {
    TFileDialogOptions Options;
    Options.Title = QStringLiteral("Make patch");
    Options.Filter =
        QStringLiteral("LOD archives (*.lod);;SND archives (*.snd);;VID archives (*.vid)");
    Options.DefaultSuffix = QStringLiteral("lod");
    const QString File = Dialogs().GetSaveFileName(this, Options);
    if (File.isEmpty())
        return;
    // Collects indexes into the second archive. For a same entry, a changed one with There 4, one
    // that is only here (There -1) and one that is only there with There 7, the set is {4, 7}.
    // Entries that are only here have no content to take from the second archive.
    std::unordered_set<int> Differing;
    for (const TEntryComparison& Item : FComparisons)
        if (Item.State != TEntryState::esSame && Item.There >= 0)
            Differing.insert(Item.There);
    const std::string Out = BytesFromText(File);
    const auto Patch = PatchArchive(Out, FThereFile, TMergeChoice::Only(Differing), FTempPath);
    Patch->SaveToFile(Out);
    // The message goes to the window that owns this one.
    ShowStatusText(parentWidget(),
                   QStringLiteral("Wrote %1 entries to %2").arg(Patch->Count()).arg(File));
}

// Needs FVersions to be set and the folder part of Name to exist already, as opening a file
// creates no folders. Out closes on return, so the content is written out before a pane reads it.
std::string TfrmArchiveCompare::WriteVersion(const THMM3CustomArchive& Archive,
                                             const std::string& File, int Index,
                                             const QString& Name) {
    const std::vector<uint8_t> Content = EntryContentOf(Archive, File, Index);
    const QString Path = FVersions->filePath(Name);
    QFile Out(Path);
    // A short write counts as a failure too: 600 bytes written of 1000 raise the error. Empty
    // content gives an empty file.
    if (!Out.open(QIODevice::WriteOnly) ||
        Out.write(reinterpret_cast<const char*>(Content.data()),
                  static_cast<qint64>(Content.size())) != static_cast<qint64>(Content.size()))
        throw EWriteError("Cannot write \"" + BytesFromText(Path) + "\".");
    return BytesFromText(Path);
}

QWidget* TfrmArchiveCompare::tvEntriesDoubleClick(QTreeWidgetItem* Item) {
    if (Item == nullptr)
        return nullptr;
    const TEntryComparison& Comparison =
        FComparisons[static_cast<size_t>(Item->data(0, kIndexRole).toInt())];
    const std::string Name = FThere->GetEntry(std::max(Comparison.There, 0))->NameText();
    if (Comparison.State != TEntryState::esChanged || !ShowsSideBySide(Name))
        return nullptr;
    // The new folder takes the place of the last double click's, which is deleted with its files.
    // FTempPath is joined without a separator, so it must end with one for the folder to lie
    // inside it.
    FVersions = std::make_unique<QTemporaryDir>(TextFromBytes(FTempPath) +
                                                QStringLiteral("compare-XXXXXX"));
    if (!FVersions->isValid())
        throw EFCreateError("Cannot create a folder in \"" + FTempPath + "\".");
    // One name for both, each in a folder of its own, so that each shows by its kind.
    QDir().mkpath(FVersions->filePath(QStringLiteral("here")));
    QDir().mkpath(FVersions->filePath(QStringLiteral("there")));
    const QString Shown = TextFromBytes(Name);
    // Both files are written before the window is made, so an error in either leaves no
    // half-filled window behind.
    const std::string HereFile =
        WriteVersion(*FHere, FHereFile, Comparison.Here, QStringLiteral("here/") + Shown);
    const std::string ThereFile =
        WriteVersion(*FThere, FThereFile, Comparison.There, QStringLiteral("there/") + Shown);

    // A window of its own, yet a child of this one: it goes when the comparison is closed, or
    // earlier when the user closes it.
    auto* Window = new QWidget(this, Qt::Window);
    Window->setObjectName(QStringLiteral("frmSideBySide"));
    Window->setAttribute(Qt::WA_DeleteOnClose);
    Window->setWindowTitle(Shown);
    auto* Layout = new QHBoxLayout(Window);
    // The order of the two tuples is the order on screen, with the first archive on the left.
    for (const auto& [PaneName, File, Caption] :
         {std::tuple{"pnlHere", HereFile, TextFromBytes(ExtractFileName(FHereFile))},
          std::tuple{"pnlThere", ThereFile, TextFromBytes(ExtractFileName(FThereFile))}}) {
        auto* Column = new QVBoxLayout;
        auto* Label = new QLabel(Caption, Window);
        Column->addWidget(Label);
        auto* Pane = new TPreviewPane(Window);
        Pane->setObjectName(QLatin1String(PaneName));
        Column->addWidget(Pane, 1);
        Layout->addLayout(Column);
        Pane->ShowFile(File);
    }
    Window->resize(700, 400);
    Window->show();
    return Window;
}

} // namespace varnholt
