// The archive browser's preview pane beside the list: the "Preview" button that shows or
// hides it (the choice kept for new browsers) and what it shows of the selection.
#include "ufrmChildWindowFiles.h"

#include "windows/browser/commands/ArchiveCompare.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/browser/preview/PreviewPane.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/Settings.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>

namespace varnholt {

// Creates the button and the pane, applies the stored choice, then wires the signals that lead to
// ShowPreview. The stored state is set before toggled is connected, so opening a browser does not
// run sbtnPreviewClick and store the choice again.
void TfrmMDIChildFiles::BuildPreview() {
    Bevel3 = NewBevel(pnlTools, "Bevel3", 204);
    sbtnPreview =
        NewToolButton(pnlTools, "sbtnPreview", QStringLiteral("Preview"), {212, 2, 57, 22});
    sbtnPreview->setCheckable(true);
    pnlPreview = new TPreviewPane;
    pnlPreview->setMinimumWidth(PreviewMinimumWidth);
    splBrowser->addWidget(pnlPreview);
    splBrowser->setStretchFactor(0, 0); // room the window gains goes to the preview
    splBrowser->setStretchFactor(1, 1);
    pnlList->installEventFilter(this);

    const bool Visible = PreviewPaneVisible();
    sbtnPreview->setChecked(Visible);
    pnlPreview->setVisible(Visible);
    connect(sbtnPreview, &QPushButton::toggled, this,
            Guarded(this, [this](bool Checked) { sbtnPreviewClick(Checked); }));
    // This binds to the selection model the list has at this moment. Giving the list another model
    // makes Qt replace the selection model, so the list's model must be set before this runs.
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowPreview(); });
    // A reset drops the selection without a word: after a load, a sort, a close.
    connect(FRows, &QAbstractItemModel::modelReset, this, [this] { ShowPreview(); });
    // Busy() can change while the selection stays the same, so both ends of an operation refresh
    // the pane.
    connect(this, &TfrmMDIChildFiles::OperationStarted, this, [this] { ShowPreview(); });
    connect(this, &TfrmMDIChildFiles::OperationEnded, this, [this] { ShowPreview(); });
    ShowPreview();
}

// Runs on each change of the button's check, by a click or by PreviewEntry. The pane's visibility
// must change before ShowPreview, which tests it.
void TfrmMDIChildFiles::sbtnPreviewClick(bool Checked) {
    SetPreviewPaneVisible(Checked);
    pnlPreview->setVisible(Checked);
    FitControls();
    ShowPreview();
}

void TfrmMDIChildFiles::ShowPreview() {
    // isHidden() tells whether the pane itself was switched off. isVisible() would also be false
    // while the browser window is not shown yet.
    if (pnlPreview->isHidden()) {
        pnlPreview->ShowMessage(QString()); // nothing plays where nobody sees it
        return;
    }
    if (Busy()) {
        pnlPreview->ShowMessage(QStringLiteral("No preview while the archive is read or made."));
        return;
    }
    const QModelIndexList Selected = ListBox1->selectionModel()->selectedRows();
    // Two or more selected rows give a null Entry, and so does a row for which EntryOfRow finds
    // none; the chain below tells these cases apart by the selection's size.
    const THMM3ArchiveEntry* Entry =
        Selected.size() == 1 ? EntryOfRow(Selected.constFirst().row()) : nullptr;
    const std::string File = Entry != nullptr ? FArchive->WorkspaceFileOf(*Entry) : std::string();
    FPreviewFile = File.empty() ? TFileIdentity() : FileIdentityOf(File);
    if (!File.empty())
        pnlPreview->ShowFile(File);
    else if (Entry != nullptr)
        pnlPreview->ShowMessage(UnopenableEntryText(*FArchive, *Entry));
    else if (Selected.size() > 1)
        pnlPreview->ShowMessage(QStringLiteral("%1 entries selected.").arg(Selected.size()));
    else if (Selected.size() == 1 && FRows->RowIsOther(Selected.constFirst().row()))
        pnlPreview->ShowMessage(QStringLiteral("\"%1\" is only in %2.")
                                    .arg(FRows->TextOfRow(Selected.constFirst().row()),
                                         pnlCompare->OtherArchiveName()));
    else
        pnlPreview->ShowMessage(QStringLiteral("Select an entry to see it here."));
}

// Checking the button emits toggled at once, so ShowPreview has already run when the next line
// compares file names. A file already on show is therefore not loaded a second time.
void TfrmMDIChildFiles::PreviewEntry(const std::string& FileName, const THMM3ArchiveEntry& Entry) {
    if (pnlPreview->isHidden())
        sbtnPreview->setChecked(true); // shows the pane, remembered as the user's click is
    if (pnlPreview->FileName() != FileName)
        pnlPreview->ShowFile(FileName); // the first of several selected entries
    const QString Name = EntryNameText(Entry);
    switch (pnlPreview->ShownAs()) {
    case TPreviewPane::TShownAs::saSound:
        pnlPreview->PlaySound();
        return ShowStatusText(this, QStringLiteral("Playing \"%1\" in the preview pane").arg(Name));
    case TPreviewPane::TShownAs::saBytes:
        return ShowStatusText(
            this,
            QStringLiteral("No window shows \"%1\": the preview pane shows its bytes").arg(Name));
    // The pane's own message already tells why nothing is shown, so the status text stays as it
    // was.
    case TPreviewPane::TShownAs::saMessage:
        return;
    default:
        return ShowStatusText(this,
                              QStringLiteral("\"%1\" is shown in the preview pane").arg(Name));
    }
}

} // namespace varnholt
