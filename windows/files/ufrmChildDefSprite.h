// The sprite window: the window in which one DEF sprite of the game is open. It lists the
// sprite's groups and the frames of the chosen group, shows the chosen frame at its place
// on the full canvas as the game shows it, plays the group at the game's pace, zooms,
// exports every frame as a BMP or PNG file with the manifest the sprite can be built back
// from, replaces the shown frame by a picture file, and saves the sprite to its file.
#pragma once

#include "model/sprites/DefFile.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/FileWindow.h"
#include "windows/shared/ZoomView.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QListWidget;
class QMdiArea;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTimer;

namespace varnholt {

class TJobRunner;

// The frame view: the chosen frame on its canvas, magnified by the window's zoom.
class TSpriteView : public TZoomedView {
    Q_OBJECT

public:
    using TZoomedView::TZoomedView;

    void SetPicture(const QImage& Picture);
    const QImage& Picture() const { return FPicture; }

protected:
    const QImage& ShownPicture() const override { return FPicture; }

private:
    QImage FPicture;
};

// "Replace frame..." marks the window modified until "Save".
class TfrmChildDefSprite : public QWidget, public TCloseQueryWindow, public TFileWindow {
    Q_OBJECT

public:
    // The game's pace: about ten frames a second.
    static constexpr int FrameInterval = 100;

    // Owner: nullptr for a window of its own, the widget it is placed in, or an MDI area,
    // in which the window becomes a visible sub-window at once.
    explicit TfrmChildDefSprite(QWidget* Owner = nullptr);
    ~TfrmChildDefSprite() override;

    // The designed size, or more where the controls need it: the sub-window opens at it.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* Event) override;

public:
    // A new window in Area on the DEF file Name, titled Caption, made only once the file
    // has loaded: a file that is not a readable DEF raises its error and leaves no window.
    static TfrmChildDefSprite* Open(QMdiArea* Area, const std::string& Name,
                                    const QString& Caption);

    // Loads the DEF file and shows its first group's first frame. A file that fails to
    // load raises its error (run it inside RunGuarded) and leaves the window as it was.
    void OpenFile(const std::string& Name) override;

    const std::string& FileName() const override { return FFileName; }
    void FileMoved(const std::string& Name) override { FFileName = Name; }
    // Asks about unsaved changes (AskToSaveChanges); true when the window may close.
    bool CloseQuery() override;
    const THMM3DefFile& Def() const { return *FDef; }
    // The shown frame at its place on the canvas, at 1x; null when no frame is chosen.
    const QImage& FrameImage() const;
    bool Playing() const;
    QString StatusText() const;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QFrame* pnlTools;
    QPushButton* sbtnPlay;
    QWidget* Bevel1;
    QComboBox* cbZoom; // 1x to 4x
    QWidget* Bevel2;
    QPushButton* sbtnExport;
    QComboBox* cbFrameFormat; // BMP or PNG, for the export
    QWidget* Bevel3;
    QPushButton* sbtnReplaceFrame;
    QPushButton* sbtnSave;
    QListWidget* lbGroups;
    QListWidget* lbFrames;
    QScrollArea* ScrollBox1;
    TSpriteView* imgFrame;
    QStatusBar* StatusBar1;
    QTimer* tmrPlay;
    TJobRunner* FJobs; // runs "Export frames..."

    void FillGroups();
    void lbGroupsChange();
    void lbFramesChange();
    void sbtnPlayClick();
    void tmrPlayTimer();
    void cbZoomChange();
    void sbtnExportClick();
    void sbtnReplaceFrameClick();
    void sbtnSaveClick();
    void SetPlaying(bool Playing);
    const TDefGroup* ChosenGroup() const;
    // Grows the tool bar's buttons and the status bar to the font, and the minimum size
    // so that every button stays in reach.
    void FitControls();
    bool FControlsBuilt = false; // font changes during construction come before the controls

    std::string FFileName;
    std::unique_ptr<THMM3DefFile> FDef;
    QString FExportDir;  // the folder dialog's initial folder
    QString FReplaceDir; // the open dialog's initial folder
};

} // namespace varnholt
