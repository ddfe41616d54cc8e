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
    ExtractSelected(QStringLiteral("Extract selected entries as images to"),
                    QStringLiteral("Extracted %1 of %2 entries as images to %3"),
                    ExtractEntriesAsImages);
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
