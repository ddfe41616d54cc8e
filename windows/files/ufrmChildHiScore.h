// The high-score window: the window in which one hiscore.dat is open. It owns the
// high-score file, shows its two tables in two editable grids on the tabs "Company" and
// "Standart", and "Make" writes the grids back into the file and shows what was written.
#pragma once

#include "model/datafiles/HiScoreFile.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/FileWindow.h"

#include <QString>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

namespace varnholt {

// A grid of text cells whose first FixedCols columns and FixedRows rows are title cells:
// drawn as buttons, never selected or edited. Cells(ACol, ARow) is the item at row ARow,
// column ACol. The current cell always shows its in-place editor while the grid has the
// focus, and the editor's text counts as the cell's as soon as it is typed.
class TStringGrid : public QTableWidget {
    Q_OBJECT

public:
    TStringGrid(int ColCount, int RowCount, int FixedCols, int FixedRows, QWidget* Parent);

    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Text);
    bool IsFixed(int ACol, int ARow) const { return ACol < FFixedCols || ARow < FFixedRows; }

    // The text in the open in-place editor goes into its cell.
    void CommitEditor();

    // Why the text of a cell will not be taken, or an empty text when it will. A cell with
    // a problem shows a red frame, and while its editor is open the frame's status bar
    // says why. Unset: every text is taken.
    std::function<QString(int ACol, int ARow, const QString& Text)> CellProblem;
    QString ProblemOf(int ACol, int ARow, const QString& Text) const;

    // Every column at least as wide as its designed width, its title and its texts; every
    // row as high as the font needs.
    void FitToTexts(const int* DesignWidths, int DesignRowHeight);

signals:
    // The user changed a cell's text, in its editor or otherwise.
    void CellEdited();

protected:
    void focusInEvent(QFocusEvent* Event) override;

private:
    class TCellDelegate;
    // Marks the open editor and tells the status bar when its text has a problem.
    void EditorTextChanged(QWidget* Editor, int ACol, int ARow, const QString& Text);
    bool FShowsProblem = false;
    int FFixedCols;
    int FFixedRows;
};

// An edit of a cell marks the window modified until "Make" writes the grids.
class TfrmMDIHiScore : public QWidget, public TCloseQueryWindow, public TFileWindow {
    Q_OBJECT

public:
    static constexpr int ColCount = 7;
    static constexpr int RowCount = 12; // the title row and the eleven records
    static constexpr int DefaultRowHeight = 21;
    static constexpr int ColWidths[ColCount] = {25, 166, 185, 60, 66, 65, 64};

    // Owner: nullptr for a window of its own, the widget it is placed in, or an MDI area,
    // in which the window becomes a visible sub-window at once.
    explicit TfrmMDIHiScore(QWidget* Owner = nullptr);
    ~TfrmMDIHiScore() override;

    // Loads the file and fills both grids. An error in opening the file passes on to the
    // caller (run it inside RunGuarded); the grids then keep what they showed and "Make"
    // is not offered until a load succeeds.
    void OpenFile(const std::string& FileName) override;
    void OpenFile(const QString& FileName);
    void OpenFile(const char* FileName) { OpenFile(std::string(FileName)); }

    // The file's full name as the model's bytes, as passed to OpenFile.
    const std::string& FileName() const override { return FFileName; }
    void FileMoved(const std::string& Name) override { FFileName = Name; }
    const THHM3HiScoreFile& HiScoreFile() const { return *FHiScoreFile; }

    // Wide and high enough for every column and row of the grids.
    QSize sizeHint() const override;
    bool CloseQuery() override;

protected:
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    QFrame* pnlTools;
    QPushButton* sbtnMake;
    // Below the tool bar: shown when the file is not the size of a high-score file.
    QLabel* lbWarning;
    QTabWidget* pcMain;
    QWidget* tsCompany;
    QWidget* tsStandart;
    TStringGrid* sgCompany;
    TStringGrid* sgStandart;

    // Grows the tool button, the grids' columns and rows and the minimum size to the fonts.
    void FitControls();
    // The columns grow with their texts (a name typed before "Make"): the window grows with
    // them as far as the frame's area allows, and each grid shows its first column.
    void KeepColumnsInView();
    bool FControlsBuilt = false; // font changes during construction come before the controls
    void FormShow();
    void SetColumnTitles(TStringGrid* Grid);
    void FillGrid(TStringGrid* Grid, THiScoreTable Table);
    void ReadGrid(TStringGrid* Grid, THiScoreTable Table);
    void sbtnMakeClick();
    // True when the file has the size of a high-score file, or the user agrees to replace it.
    bool MayReplaceFile();

    std::string FFileName;
    std::unique_ptr<THHM3HiScoreFile> FHiScoreFile;
    bool FLoaded = false; // the last load succeeded: "Make" is offered
};

} // namespace varnholt
