// Where file dialogs start: in the user's own folders, never in a workspace, whose files go
// when their archive's window closes; a file saved there would go with them. A dialog starts
// in the folder that suits it (the folder of the file or archive it is about), unless that
// lies in a workspace or is none; then in the last folder the user chose in a dialog; then in
// the user's home folder.
#pragma once

#include <QString>

namespace varnholt {

// Folder (a full name) is a workspace: nothing below it is the user's.
void NoteWorkspaceFolder(const QString& Folder);
// True when Path lies in a noted workspace folder (or is one).
bool InWorkspace(const QString& Path);

// The folder a dialog starts in, Preferred when it suits (see above).
QString DialogStartFolder(const QString& Preferred);
// The user chose File (a file's or a folder's full name; empty for a cancelled dialog): its
// folder is where later dialogs start. A choice inside a workspace is not remembered.
void NoteChosenFile(const QString& File);
void NoteChosenFolder(const QString& Folder);
// Raises an error naming Path when it lies in a workspace: a file the user saves is never
// put where it would go with an archive's window.
void CheckOutsideWorkspaces(const QString& Path);

} // namespace varnholt
