/*
 * Finds the windows of an archive's entries by searching the browser's frame for file windows and
 * comparing their file names with the workspace. No list of opened windows is kept; each call
 * searches afresh, so the answer follows whatever is open at that moment. The asking, closing and
 * renaming functions work on the lists found this way, and they rely on the window's modified flag
 * to tell whether there is anything to save.
 */
#include "EntryWindows.h"

#include "model/archives/CustomArchive.h"
#include "windows/browser/list/EntryNames.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/FileWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace varnholt {

namespace {

// The file windows of the frame that holds Browser whose file Belongs accepts.
template <class Test> QList<QWidget*> FileWindowsOf(const QWidget* Browser, Test Belongs) {
    // Searches all descendants of the top-level window, at any depth, so Browser must not be null
    // here. Widgets for which FileWindowOf gives null are passed over.
    QList<QWidget*> Found;
    for (QWidget* Window : Browser->window()->findChildren<QWidget*>()) {
        const TFileWindow* File = FileWindowOf(Window);
        if (File != nullptr && Belongs(File->FileName()))
            Found.append(Window);
    }
    return Found;
}

// Lets the user see which window a question is about. A window that is not inside an MDI
// sub-window is left as it is.
void BringToFront(QWidget* Window) {
    if (auto* Sub = qobject_cast<QMdiSubWindow*>(Window->parentWidget())) {
        if (Sub->isMinimized())
            Sub->showNormal();
        if (QMdiArea* Area = Sub->mdiArea())
            Area->setActiveSubWindow(Sub);
    }
}

// The widget whose close closes Window: its sub-window when it has one.
QWidget* Closer(QWidget* Window) {
    auto* Sub = qobject_cast<QMdiSubWindow*>(Window->parentWidget());
    return Sub != nullptr ? Sub : Window;
}

} // namespace

QList<QWidget*> EntryWindows(const QWidget* Browser, const THMM3CustomArchive& Archive) {
    const std::string& Workspace = Archive.WorkPath();
    // An empty path is a prefix of every file name, so without this check every file window in the
    // frame would count as an entry's.
    if (Workspace.empty())
        return {};
    return FileWindowsOf(Browser, [&](const std::string& File) {
        return File.size() > Workspace.size() && File.compare(0, Workspace.size(), Workspace) == 0;
    });
}

QList<QWidget*> EntryWindows(const QWidget* Browser, const THMM3CustomArchive& Archive,
                             const std::vector<THMM3ArchiveEntry*>& Entries) {
    std::vector<std::string> Files;
    // Entries without a workspace file are left out, since an empty name would match a file window
    // whose own file name is empty.
    for (const THMM3ArchiveEntry* Entry : Entries)
        if (std::string File = Archive.WorkspaceFileOf(*Entry); !File.empty())
            Files.push_back(std::move(File));
    return FileWindowsOf(Browser, [&](const std::string& File) {
        return std::find(Files.begin(), Files.end(), File) != Files.end();
    });
}

int UnsavedEntryWindowCount(const QWidget* Browser, const THMM3CustomArchive& Archive) {
    const QList<QWidget*> Windows = EntryWindows(Browser, Archive);
    return static_cast<int>(std::count_if(Windows.begin(), Windows.end(),
                                          [](const QWidget* W) { return W->isWindowModified(); }));
}

QString UnsavedEntryWindowsText(int Count) {
    if (Count == 0)
        return {};
    return Count == 1 ? QStringLiteral("\n\n1 window of an entry holds unsaved changes; "
                                       "\"Make\" asks it to save them first.")
                      : QStringLiteral("\n\n%1 windows of entries hold unsaved changes; "
                                       "\"Make\" asks each to save them first.")
                            .arg(Count);
}

// Only asks and closes nothing. Windows that are unmodified or have no CloseQuery are skipped, so
// the result is also true when there was nobody to ask.
bool AskEntryWindowsToSave(const QWidget* Browser, const THMM3CustomArchive& Archive) {
    for (QWidget* Window : EntryWindows(Browser, Archive)) {
        auto* Query = dynamic_cast<TCloseQueryWindow*>(Window);
        if (Query == nullptr || !Window->isWindowModified())
            continue;
        BringToFront(Window);
        if (!Query->CloseQuery())
            return false;
    }
    return true;
}

bool CloseWindowsAsking(const QList<QWidget*>& Windows) {
    for (QWidget* Window : Windows) {
        BringToFront(Window);
        // close() gives false when the window refuses to close; the windows closed before it stay
        // closed.
        if (!Closer(Window)->close())
            return false;
    }
    return true;
}

void CloseWindowsUnasked(const QList<QWidget*>& Windows) {
    for (QWidget* Window : Windows) {
        // The mark is cleared first, so that the close finds nothing unsaved to ask about.
        MarkModified(Window, false);
        Closer(Window)->close();
    }
}

// Call it after the rename: the new file name is read from Entry as it is now, while OldFile must
// have been taken before.
void FollowRenamedEntry(const QWidget* Browser, const THMM3CustomArchive& Archive,
                        const std::string& OldFile, const THMM3ArchiveEntry& Entry) {
    const std::string NewFile = Archive.WorkspaceFileOf(Entry);
    if (OldFile.empty() || NewFile.empty() || NewFile == OldFile)
        return;
    // The list is complete before FileMoved runs, because the windows are recognised by the old
    // name that FileMoved replaces.
    const QList<QWidget*> Windows =
        FileWindowsOf(Browser, [&](const std::string& File) { return File == OldFile; });
    for (QWidget* Window : Windows) {
        FileWindowOf(Window)->FileMoved(NewFile);
        // The caption is replaced while the window is unmarked, and the state is put back
        // afterwards, so a rename neither drops nor adds a sign of unsaved changes.
        const bool Modified = Window->isWindowModified();
        MarkModified(Window, false);
        Window->setWindowTitle(EntryWindowCaption(Browser, Entry));
        MarkModified(Window, Modified);
    }
}

// A browser with an empty caption is treated like no browser, so the result never starts with a
// bare colon.
QString EntryWindowCaption(const QWidget* Browser, const THMM3ArchiveEntry& Entry) {
    const QString Archive = Browser != nullptr ? UnmarkedCaption(Browser) : QString();
    const QString Name = EntryNameText(Entry);
    return Archive.isEmpty() ? Name : Archive + QStringLiteral(": ") + Name;
}

} // namespace varnholt
