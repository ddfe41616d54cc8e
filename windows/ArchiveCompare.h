// The archive browser's comparison with a second archive ("Compare with..."): a window
// listing every entry of either archive with its state (only here, only there, changed,
// same), a check box that shows only the differences, "Make patch..." writing an archive of
// the entries that are only there or changed, with the second archive's content, and a
// double click on a changed PCX or DEF entry showing the two versions side by side. Both
// archives are compared as their files hold them.
#pragma once

#include "model/ArchiveDiff.h"
#include "model/Job.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTemporaryDir;
class QTreeWidget;
class QTreeWidgetItem;

namespace varnholt {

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

class TfrmArchiveCompare : public QWidget {
    Q_OBJECT

public:
    // Shows Comparison. Owner: the browser, whose window it stays above.
    TfrmArchiveCompare(QWidget* Owner, TArchiveComparison Comparison, const std::string& TempPath);
    ~TfrmArchiveCompare() override;

    static QString StateText(TEntryState State);

    void cbDifferencesOnlyToggled(bool Checked);
    void btnMakePatchClick();
    // Shows a changed PCX or DEF entry's two versions side by side; other rows do nothing.
    // Returns the window that shows them, or nullptr.
    QWidget* tvEntriesDoubleClick(QTreeWidgetItem* Item);

private:
    QLabel* lbSummary;
    QCheckBox* cbDifferencesOnly;
    QPushButton* btnMakePatch;
    QTreeWidget* tvEntries;

    std::string FHereFile;
    std::string FThereFile;
    std::string FTempPath;
    std::unique_ptr<THMM3CustomArchive> FHere;
    std::unique_ptr<THMM3CustomArchive> FThere;
    std::vector<TEntryComparison> FComparisons;
    std::unique_ptr<QTemporaryDir> FVersions; // the two versions a double click shows

    void FillRows();
    // Writes entry Index of Archive (read from File) as Name in FVersions; its full name.
    std::string WriteVersion(const THMM3CustomArchive& Archive, const std::string& File, int Index,
                             const QString& Name);
};

} // namespace varnholt
