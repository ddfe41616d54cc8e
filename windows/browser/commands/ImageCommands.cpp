// The browser's picture commands, beside its other editing commands (EntryCommands.cpp).
#include "EntryCommands.h"

#include "model/sprites/DefManifest.h"
#include "windows/browser/commands/ImageTransfer.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/UserFolders.h"

#include <QListView>

namespace varnholt {

void TEntryCommands::ExtractAsImages1Click() {
    ExtractSelected(QStringLiteral("Extract selected entries as images to"),
                    QStringLiteral("Extracting entries as images"),
                    QStringLiteral("Extracted %1 of %2 entries as images to %3"),
                    [](QWidget* Parent, const THMM3CustomArchive& Archive,
                       const std::vector<THMM3ArchiveEntry*>& Entries, const QString& Folder) {
                        // The questions are asked here, before the job exists; the lambda returned
                        // below only does the writing.
                        TImageExtractPlan Plan =
                            AskExtractAsImages(Parent, Archive, Entries, Folder);
                        // Count covers only the items that will be written, not those refused or
                        // skipped. The job gets its own copy of the items because Plan ends with
                        // this callback, but it refers to Archive, which must outlive the job.
                        return TExtraction{std::move(Plan.Failures), Plan.Items.size(),
                                           [&Archive, Items = Plan.Items](TJob& Job) {
                                               ExtractImages(Archive, Items, Job);
                                           }};
                    });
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
    // Comes after the empty check, since front() needs at least one file.
    NoteChosenFile(Files.front());
    TImageImportPlan Plan = AskImportImages(FBrowser.Form, *FBrowser.Archive, Files);
    // The job captures this pointer instead of the command object, so the worker thread does not
    // reach through FBrowser.
    THMM3CustomArchive* Archive = FBrowser.Archive;
    // Called even when no item is left, because AddEntriesJob is also what shows the failures. The
    // null argument leaves Report empty: this command supplies no text of its own for the number
    // of entries added.
    AddEntriesJob(
        Plan.Failures,
        [Archive, Items = std::move(Plan.Items)](TJob& Job) {
            return ImportImages(*Archive, Items, Job);
        },
        nullptr, QStringLiteral("Importing images"));
}

} // namespace varnholt
