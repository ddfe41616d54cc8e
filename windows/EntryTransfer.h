// Files into an archive's workspace and entries out of it, one at a time, asking about each
// name that is taken already: Replace, Skip, Replace all, or Cancel, which stops before the
// next file and keeps what was done. An item that fails (a name the archive's rules refuse,
// a folder, a file that cannot be read or written) is left out and its message kept; the
// others go on.
#pragma once

#include "model/ArchiveEntry.h"
#include "windows/ErrorDisplay.h"

#include <QStringList>

#include <vector>

class QWidget;

namespace varnholt {

class THMM3CustomArchive;

struct TTransferResult {
    std::vector<THMM3ArchiveEntry*> Done; // the entries added or replaced, or extracted
    QStringList Failures;                 // one message for each item left out by an error
};

// Runs Step; an error becomes a message in Result, and the run goes on.
template <class Step> void RunTransferStep(TTransferResult& Result, Step Action) {
    try {
        Action();
    } catch (...) {
        Result.Failures.append(ErrorText(std::current_exception()));
    }
}

// Adds each of Files (full names) as the entry of its file name, or replaces the entry of
// that name (in any letter case) when the user agrees. Questions go to Dialogs() over Parent.
TTransferResult AddFilesToArchive(QWidget* Parent, THMM3CustomArchive& Archive,
                                  const QStringList& Files);

// Adds the entries of the archive SourceFile, in its order, as AddFilesToArchive adds files:
// each name the archive holds already (in any letter case) is replaced when the user agrees;
// Cancel leaves out that entry and every later one. Nothing changes when the source cannot
// be read or holds a name the archive cannot take: the message is the one failure.
TTransferResult MergeArchiveInto(QWidget* Parent, THMM3CustomArchive& Archive,
                                 const QString& SourceFile);

// Writes Entries into Folder as plain files of their names, replacing a file there when the
// user agrees.
TTransferResult ExtractEntriesToFolder(QWidget* Parent, const THMM3CustomArchive& Archive,
                                       const std::vector<THMM3ArchiveEntry*>& Entries,
                                       const QString& Folder);

} // namespace varnholt
