// The archive tools of the browser's Command menu: "Compare with..." compares the archive
// file with another and hands the outcome to the browser's list (ArchiveCompare),
// "Merge archive..." adds every entry of
// another archive (name clashes ask, as adding files does; "Make" writes the result), and
// "Test archive" checks every entry of the archive file as a job, lists the
// damaged ones in a message (or says that all N entries are whole) and marks them in the
// list (TEntryListModel::SetDamaged, as the load's damage) until the next "Make" or load.
#pragma once

#include "model/archives/ArchiveEntry.h"

#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace varnholt {

class TEntryListModel;
class TJobRunner;
class THMM3CustomArchive;
struct TArchiveComparison;

class TArchiveTools : public QObject {
    Q_OBJECT

public:
    struct TBrowser {
        QWidget* Form;
        TJobRunner& Jobs; // runs the tools' long parts
        THMM3CustomArchive* Archive;
        TEntryListModel* Rows;                 // the list, which keeps the damage marks
        QMenu* Menu;                           // the Command menu the items join
        std::function<bool()> MayEdit;         // loaded, and no load or "Make" runs
        std::function<std::string()> FileName; // the archive's file; empty before its first Make
        std::function<void()> Edited;          // after every change of the entry list
        std::function<void()> Marked;          // after the damage marks changed
        std::function<void(TArchiveComparison)> Compared; // a comparison to show
    };

    explicit TArchiveTools(const TBrowser& Browser);

    void CompareWith1Click();
    // Compares the archive file with the archive File (full name) as a job and hands the
    // outcome to the browser, as "Compare with..." does after its dialog.
    void CompareWithFile(const QString& File);
    void MergeArchive1Click();
    void TestArchive1Click();
    // Merges the archive File (full name) as "Merge archive..." does after its dialog.
    void MergeArchiveFile(const QString& File);
    // Enables the commands that can apply now.
    void UpdateActions();

    // True when Entry is marked damaged, by the last test or by the load.
    bool Damaged(const THMM3ArchiveEntry* Entry) const;

private:
    // Marks the entries of the test's Damaged (list positions in Tested, with the reasons)
    // and tells the user of them.
    void ShowTestOutcome(const THMM3CustomArchive& Tested,
                         const std::vector<std::pair<int, std::string>>& Damaged);
    // The archive the user picks in an Open dialog titled Title; empty when cancelled.
    QString ChooseArchive(const QString& Title) const;

    TBrowser FBrowser;
    QAction* CompareWith1;
    QAction* MergeArchive1;
    QAction* TestArchive1;
};

} // namespace varnholt
