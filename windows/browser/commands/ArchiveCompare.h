// The archive browser's comparison with a second archive ("Compare with..."): the list's rows
// get a state (only here, only there, changed, same), the second archive's entries that
// this one lacks join the list after its own, and a band above the list says what differs,
// offers "Show only differences", "Make patch..." (an archive of the entries only there or
// changed, with the second archive's content) and ends the comparison. A double click on a
// changed PCX or DEF entry shows the two versions side by side. Both archives are compared
// as their files hold them; a load or a "Make" of the browser ends the comparison.
#pragma once

#include "model/archivetools/ArchiveDiff.h"
#include "model/shared/Job.h"

#include <QFrame>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTemporaryDir;

namespace varnholt {

class TEntryListModel;
class TJobRunner;

// Two archive files compared: their directories and the state of each entry.
struct TArchiveComparison {
    std::string HereFile;
    std::string ThereFile;
    std::unique_ptr<THMM3CustomArchive> Here;
    std::unique_ptr<THMM3CustomArchive> There;
    std::vector<TEntryComparison> Entries;
};

// Compares the archive file Here with the archive file There, as a job that reads them
// only; raises the model's errors when either cannot be read.
TArchiveComparison CompareArchives(const std::string& Here, const std::string& There, TJob& Job);

// For each entry of File (a directory read from Archive's file), the entry of Archive that
// it is: the one of its name whose data lies where the file says (left alone since the load
// or the last "Make"); nullptr where there is none.
std::vector<THMM3ArchiveEntry*> EntriesOfFile(const THMM3CustomArchive& Archive,
                                              const THMM3CustomArchive& File);

class TComparePanel : public QFrame {
    Q_OBJECT

public:
    // Browser: the window whose job runner makes the patch; Rows: its list's rows. Hidden
    // until Start.
    TComparePanel(QWidget* Browser, TJobRunner& Jobs, TEntryListModel* Rows);
    ~TComparePanel() override;

    // Shows Comparison in the rows of Archive, the browser's archive loaded from
    // Comparison.HereFile, and shows the band.
    void Start(TArchiveComparison Comparison, const THMM3CustomArchive& Archive);
    // The rows lose their states and the second archive's rows; the band hides.
    void End();
    bool Active() const { return FThere != nullptr; }
    // The file name (without its folder) of the archive compared with.
    QString OtherArchiveName() const;
    // Enables the band's commands while no job runs.
    void UpdateActions(bool Busy);

    void cbDifferencesOnlyToggled(bool Checked);
    void btnMakePatchClick();
    // Shows the two versions of a changed PCX or DEF entry in shown row Row side by side;
    // returns the window that shows them, or nullptr for any other row.
    QWidget* ShowBothVersions(int Row);

signals:
    // The rows shown changed: started, ended, or narrowed to the differences.
    void RowsChanged();

private:
    QWidget* FBrowser;
    TJobRunner& FJobs; // the browser's, which makes the patch
    TEntryListModel* FRows;
    QLabel* lbCompare;
    QCheckBox* cbDifferencesOnly;
    QPushButton* btnMakePatch;
    QPushButton* btnEndCompare;

    std::string FHereFile;
    std::string FThereFile;
    std::string FTempPath; // the browser archive's, where the two versions are written
    std::unique_ptr<THMM3CustomArchive> FHere;
    std::unique_ptr<THMM3CustomArchive> FThere;
    std::vector<TEntryComparison> FComparisons;
    int FDifferences = 0;
    std::unique_ptr<QTemporaryDir> FVersions; // the two versions a double click shows

    // Writes entry Index of Archive (read from File) as Name in FVersions; its full name.
    std::string WriteVersion(const THMM3CustomArchive& Archive, const std::string& File, int Index,
                             const QString& Name);
};

} // namespace varnholt
