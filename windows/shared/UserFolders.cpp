#include "UserFolders.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace varnholt {

namespace {

QStringList& Workspaces() {
    static QStringList Folders;
    return Folders;
}

QString& LastChosen() {
    static QString Folder;
    return Folder;
}

QString Clean(const QString& Path) {
    return QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
}

} // namespace

void NoteWorkspaceFolder(const QString& Folder) {
    const QString Clean = varnholt::Clean(Folder);
    if (!Folder.isEmpty() && !Workspaces().contains(Clean))
        Workspaces().append(Clean);
}

bool InWorkspace(const QString& Path) {
    if (Path.isEmpty())
        return false;
    const QString Clean = varnholt::Clean(Path);
    for (const QString& Workspace : Workspaces())
        if (Clean == Workspace || Clean.startsWith(Workspace + QLatin1Char('/')))
            return true;
    return false;
}

QString DialogStartFolder(const QString& Preferred) {
    if (!Preferred.isEmpty() && !InWorkspace(Preferred) && QFileInfo(Preferred).isDir())
        return Preferred;
    if (!LastChosen().isEmpty() && QFileInfo(LastChosen()).isDir())
        return LastChosen();
    return QDir::homePath();
}

void NoteChosenFolder(const QString& Folder) {
    if (!Folder.isEmpty() && !InWorkspace(Folder))
        LastChosen() = Clean(Folder);
}

void CheckOutsideWorkspaces(const QString& Path) {
    if (InWorkspace(Path))
        throw Exception(QStringLiteral("Cannot save to \"%1\": it lies in the workspace of an "
                                       "open archive, which goes when its window closes. "
                                       "Choose a folder of your own.")
                            .arg(Path)
                            .toStdString());
}

void NoteChosenFile(const QString& File) {
    if (!File.isEmpty())
        NoteChosenFolder(QFileInfo(File).absolutePath());
}

} // namespace varnholt
