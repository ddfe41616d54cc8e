// The texts and dialog settings of the archive browser's state: the entry count with a
// filter, the question before a browser with changes closes, and the name and Save
// dialog of a new archive that was never saved.
#pragma once

#include "model/FileKind.h"
#include "windows/shared/DialogSeam.h"

#include <QString>

namespace varnholt {

// "%d file(s)" with Total, or "%d of %d file(s)" while a filter narrows the rows.
QString EntryCountText(int Shown, int Total, bool Filtered);

// The question asked before the browser captioned Caption closes with changes.
QString MakeChangesQuestion(const QString& Caption);
// The text of the question's button that makes the archive.
QString MakeButtonText();

// The caption of a new archive of Kind before its first "Make": "Untitled.lod".
QString NewArchiveCaption(TFileKind Kind);
// Why the name Chosen cannot take a new archive of Kind: its extension is another kind's.
QString WrongNewArchiveNameText(const QString& Chosen, TFileKind Kind);
// Why the name Chosen cannot take a new archive: another window shows that file.
QString OpenElsewhereText(const QString& Chosen);
// The Save dialog that asks where the first "Make" of a new archive of Kind writes it.
TFileDialogOptions NewArchiveSaveOptions(TFileKind Kind);

} // namespace varnholt
