// The browser's picture commands, beside its other editing commands (EntryCommands.cpp).
#include "EntryCommands.h"

#include "model/DefManifest.h"
#include "windows/DialogSeam.h"
#include "windows/FormSupport.h"
#include "windows/ImageTransfer.h"
#include "windows/UserFolders.h"

#include <QListView>

namespace varnholt {

void TEntryCommands::ExtractAsImages1Click() {
    const std::vector<THMM3ArchiveEntry*> Entries = SelectedEntries();
    if (!FBrowser.MayEdit() || Entries.empty())
        return;
    const QString Folder =
        ChooseTargetFolder(QStringLiteral("Extract selected entries as images to"));
    if (Folder.isEmpty())
        return;
    TWaitCursor Wait;
    const TTransferResult Result =
        ExtractEntriesAsImages(FBrowser.Form, *FBrowser.Archive, Entries, Folder);
    ShowStatusText(FBrowser.Form, QStringLiteral("Extracted %1 of %2 entries as images to %3")
                                      .arg(Result.Done.size())
                                      .arg(Entries.size())
                                      .arg(Folder));
    ShowFailures(Result.Failures);
}

// A sprite's folder is chosen by its manifest, def.txt, since the dialog picks files.
void TEntryCommands::ImportImage1Click() {
    if (!FBrowser.MayEdit())
        return;
    TFileDialogOptions Options;
    Options.Title = QStringLiteral("Import image");
    Options.Filter = QStringLiteral("Pictures and sprite manifests (*.png *.bmp %1);;"
                                    "PNG image (*.png);;Windows Bitmap (*.bmp);;"
                                    "Sprite manifest (%1)")
                         .arg(QLatin1String(kDefManifestName));
    Options.InitialDir = DialogStartFolder(QString());
    const QStringList Files = Dialogs().GetOpenFileNames(FBrowser.Form, Options);
    if (Files.isEmpty())
        return;
    NoteChosenFile(Files.front());
    TWaitCursor Wait;
    const TTransferResult Result = ImportImagesToArchive(FBrowser.Form, *FBrowser.Archive, Files);
    FBrowser.Edited();
    SelectEntries(Result.Done);
    ShowFailures(Result.Failures);
}

} // namespace varnholt
