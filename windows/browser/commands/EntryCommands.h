// The editing commands of the archive browser: the Command menu, which is also the list's
// context menu, with Add files..., Extract selected..., Delete, Rename (in place in the
// list) and Select all and their keys; files dropped onto the list are added, and entries
// dragged out of it offer their workspace files. Each command is offered only when it can
// apply: an archive is loaded, no load or "Make" runs, and the selection suits it.
#pragma once

#include "model/archives/ArchiveEntry.h"
#include "model/shared/Job.h"
#include "windows/browser/commands/EntryTransfer.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QDropEvent;
class QKeySequence;
class QListView;
class QMenu;
class QWidget;

namespace varnholt {

class TJobRunner;

class TEntryListModel;
class THMM3CustomArchive;

class TEntryCommands : public QObject {
    Q_OBJECT

public:
    // What the commands work on: the browser's window, list, rows and archive.
    struct TBrowser {
        QWidget* Form;
        TJobRunner& Jobs; // runs the commands' long parts
        QListView* List;
        TEntryListModel* Rows;
        THMM3CustomArchive* Archive;
        std::function<bool()> MayEdit; // loaded, and no load or "Make" runs
        std::function<void()> Edited;  // after every change of the entry list
    };

    // Builds the menu pmCommand and its actions under Browser.Form and sets the list up
    // for the context menu, the keys and dragging.
    explicit TEntryCommands(const TBrowser& Browser);

    // Pops the menu up at the screen position Where.
    void PopUp(const QPoint& Where);
    // Enables the commands that can apply now.
    void UpdateActions();

    // The commands, as their menu items run them.
    void AddFiles1Click();
    void ExtractSelected1Click();
    // The picture commands (ImageCommands.cpp): the selected PCX and DEF entries as PNG
    // pictures and sprite folders, and pictures and sprite folders in as entries.
    void ExtractAsImages1Click();
    void ImportImage1Click();
    void Delete1Click();
    void Rename1Click();
    void SelectAll1Click();
    // Adds Files (full names) as Add files... does after its file dialog; the messages
    // Refused, of files refused before, are shown with those of the files that fail.
    void AddFiles(const QStringList& Files, const QStringList& Refused = {});

protected:
    // Takes files dropped onto the list.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QAction* NewAction(const char* Name, const QString& Caption, const QKeySequence& Key,
                       void (TEntryCommands::*Command)());
    // The selected rows' entries, in the archive's order.
    std::vector<THMM3ArchiveEntry*> SelectedEntries() const;
    // Selects the rows of Entries and makes the first of them current.
    void SelectEntries(const std::vector<THMM3ArchiveEntry*>& Entries);
    // An extraction decided: the messages of the entries left out, how many the job writes,
    // and the job.
    struct TExtraction {
        QStringList Failures;
        size_t Count;
        std::function<void(TJob&)> Work;
    };
    // Asks the questions of writing the selected entries into a folder (EntryTransfer,
    // ImageTransfer).
    using TAskExtraction =
        std::function<TExtraction(QWidget*, const THMM3CustomArchive&,
                                  const std::vector<THMM3ArchiveEntry*>&, const QString&)>;
    // Asks for a folder with Title, writes the selected entries into it by the job Ask
    // decides (titled What) and says so in the status bar with DoneText (done, selected, folder).
    void ExtractSelected(const QString& Title, const QString& What, const QString& DoneText,
                         const TAskExtraction& Ask);
    // An add as a job titled What: Work adds the entries on the worker thread; once it has ended,
    // the rows are refreshed, Report is told how many entries were added or replaced, those are
    // selected, and Failures (of the items left out before) are shown.
    using TAddWork = std::function<std::vector<THMM3ArchiveEntry*>(TJob&)>;
    void AddEntriesJob(const QStringList& Failures, const TAddWork& Work,
                       const std::function<void(qsizetype)>& Report, const QString& What);
    // The folder to extract into, asked with Title, starting in the user's folders; empty
    // when cancelled. A workspace is refused (its files go with the archive's window).
    QString ChooseTargetFolder(const QString& Title) const;
    // Shows the messages of the items an operation left out, in one box.
    void ShowFailures(const QStringList& Failures) const;
    // Opens the rename editor of Row again with the text Typed, which was refused.
    void EditAgain(int Row, const QString& Typed);
    bool AcceptsDrop(const QDropEvent& Event) const;

    TBrowser FBrowser;
    const QObject* FViewport = nullptr; // the list's viewport, whose drops add files
    QMenu* pmCommand;
    QAction* AddFiles1;
    QAction* ExtractSelected1;
    QAction* ExtractAsImages1;
    QAction* ImportImage1;
    QAction* Delete1;
    QAction* Rename1;
    QAction* SelectAll1;
};

} // namespace varnholt
