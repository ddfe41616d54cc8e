/*
 * Shows one sprite through a chain of selections: filling the group list chooses a group, which
 * refills the frame list, which chooses a frame, which draws the picture and writes the status
 * text. Playing only moves the frame list's selection on a timer, so it takes the same path as a
 * click. FDef holds the sprite that all of this reads. Opening a file and replacing a frame each
 * build a complete new sprite first and swap it in at the end, so an error on the way leaves the
 * old one on show. Replacing changes memory only and marks the window modified; saving writes
 * FDef's bytes and takes the mark away.
 */
#include "ufrmChildDefSprite.h"

#include "imaging/DefImage.h"
#include "imaging/PictureFile.h"
#include "model/sprites/DefBuild.h"
#include "model/sprites/DefExport.h"
#include "platform/SaveFile.h"
#include "windows/jobs/CommandJob.h"
#include "windows/jobs/JobRunner.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/UserFolders.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace varnholt {

// ---- the frame view ---------------------------------------------------------------

void TSpriteView::SetPicture(const QImage& Picture) {
    // Stored before PictureChanged is called, because the base class gets the picture through
    // ShownPicture, which returns FPicture.
    FPicture = Picture;
    PictureChanged();
}

// ---- the window -----------------------------------------------------------------

TfrmChildDefSprite::TfrmChildDefSprite(QWidget* Owner)
    : QWidget(qobject_cast<QMdiArea*>(Owner) ? nullptr : Owner) {
    setObjectName(QStringLiteral("frmChildDefSprite"));
    FJobs = new TJobRunner(this);
    setWindowTitle(QStringLiteral("frmChildDefSprite"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpForm(this);
    resize(640, 446);

    pnlTools = new QFrame(this);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    pnlTools->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlTools->setFixedHeight(ToolBarHeight);
    sbtnPlay = NewToolButton(pnlTools, "sbtnPlay", QStringLiteral("Play"), {7, 2, 50, 22});
    Bevel1 = NewBevel(pnlTools, "Bevel1", 64);
    cbZoom = NewZoomBox(pnlTools, {72, 2, 50, 22});
    Bevel2 = NewBevel(pnlTools, "Bevel2", 129);
    sbtnExport =
        NewToolButton(pnlTools, "sbtnExport", QStringLiteral("Export frames..."), {137, 2, 95, 22});
    // Gets no position here, unlike its neighbours: FitControls places it at 239, between the
    // export button and Bevel3.
    cbFrameFormat = new QComboBox(pnlTools);
    cbFrameFormat->setObjectName(QStringLiteral("cbFrameFormat"));
    cbFrameFormat->addItems({QStringLiteral("BMP"), QStringLiteral("PNG")});
    cbFrameFormat->setToolTip(QStringLiteral("The picture format of exported frames"));
    Bevel3 = NewBevel(pnlTools, "Bevel3", 296);
    sbtnReplaceFrame = NewToolButton(pnlTools, "sbtnReplaceFrame",
                                     QStringLiteral("Replace frame..."), {304, 2, 95, 22});
    sbtnSave = NewToolButton(pnlTools, "sbtnSave", QStringLiteral("Save"), {406, 2, 50, 22});

    lbGroups = new QListWidget;
    lbGroups->setObjectName(QStringLiteral("lbGroups"));
    lbFrames = new QListWidget;
    lbFrames->setObjectName(QStringLiteral("lbFrames"));
    ScrollBox1 = new QScrollArea;
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The view keeps its own size instead of being stretched to the pane, so a magnified canvas
    // that is larger than the pane can be scrolled.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgFrame = new TSpriteView;
    imgFrame->setObjectName(QStringLiteral("imgFrame"));
    ScrollBox1->setWidget(imgFrame);

    auto* Lists = new QSplitter(Qt::Vertical);
    Lists->setObjectName(QStringLiteral("splLists"));
    Lists->addWidget(lbGroups);
    Lists->addWidget(lbFrames);
    auto* Panes = new QSplitter(Qt::Horizontal);
    Panes->setObjectName(QStringLiteral("splPanes"));
    Panes->addWidget(Lists);
    Panes->addWidget(ScrollBox1);
    // Extra width goes to the frame view (pane 1), while the lists keep theirs. The starting
    // widths, 150 and 490, add up to the designed 640.
    Panes->setStretchFactor(1, 1);
    Panes->setSizes({150, 490});

    StatusBar1 = NewStatusBar(this, StatusBarHeight);
    StackBands(this, {pnlTools, Panes, StatusBar1}, Panes);

    tmrPlay = new QTimer(this);
    tmrPlay->setObjectName(QStringLiteral("tmrPlay"));
    tmrPlay->setInterval(FrameInterval);

    connect(lbGroups, &QListWidget::currentRowChanged, this,
            Guarded(this, [this](int) { lbGroupsChange(); }));
    connect(lbFrames, &QListWidget::currentRowChanged, this,
            Guarded(this, [this](int) { lbFramesChange(); }));
    connect(sbtnPlay, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnPlayClick(); }));
    connect(tmrPlay, &QTimer::timeout, this, Guarded(this, [this](auto&&...) { tmrPlayTimer(); }));
    connect(cbZoom, &QComboBox::currentIndexChanged, this,
            Guarded(this, [this](int) { cbZoomChange(); }));
    connect(sbtnExport, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnExportClick(); }));
    connect(sbtnReplaceFrame, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnReplaceFrameClick(); }));
    connect(sbtnSave, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnSaveClick(); }));

    // An empty sprite, so that FDef is not null from here on: ChosenGroup, Def and the export use
    // it without a check.
    FDef = std::make_unique<THMM3DefFile>();
    FitControls();
    FControlsBuilt = true;

    // An MDI area was not taken as the parent above, because addSubWindow wraps the window in a
    // sub-window, which becomes its parent.
    if (auto* Area = qobject_cast<QMdiArea*>(Owner))
        Area->addSubWindow(this)->show();
}

TfrmChildDefSprite::~TfrmChildDefSprite() = default;

void TfrmChildDefSprite::FitControls() {
    // These are the designed rectangles, the same as at construction. The result serves as the
    // right end of the row; the minimum width adds the first button's left margin to it.
    const int ToolsRight = PlaceToolRow(pnlTools, ToolBarHeight,
                                        {{sbtnPlay, {7, 2, 50, 22}},
                                         {Bevel1, {64, 2, 9, 21}},
                                         {cbZoom, {72, 2, 50, 22}},
                                         {Bevel2, {129, 2, 9, 21}},
                                         {sbtnExport, {137, 2, 95, 22}},
                                         {cbFrameFormat, {239, 2, 50, 22}},
                                         {Bevel3, {296, 2, 9, 21}},
                                         {sbtnReplaceFrame, {304, 2, 95, 22}},
                                         {sbtnSave, {406, 2, 50, 22}}});
    // The designed height is a lower limit: a font 20 pixels high makes the bar at least 26 high.
    StatusBar1->setFixedHeight(std::max(StatusBarHeight, StatusBar1->fontMetrics().height() + 6));
    // Every button in reach, and room for the lists and a few rows of the frame.
    setMinimumSize(ToolsRight + sbtnPlay->x(), pnlTools->height() + StatusBar1->height() + 120);
}

void TfrmChildDefSprite::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    // The control pointers have no value before the constructor sets them, so FitControls must not
    // run until FControlsBuilt is set.
    if (Event->type() == QEvent::FontChange && FControlsBuilt)
        FitControls();
}

QSize TfrmChildDefSprite::sizeHint() const {
    return QSize(640, 446).expandedTo(minimumSize());
}

TfrmChildDefSprite* TfrmChildDefSprite::Open(QMdiArea* Area, const std::string& Name,
                                             const QString& Caption) {
    // Until release, the unique_ptr owns the window, so an error from OpenFile destroys it. Made
    // without an owner, the window does not join an area by itself; addSubWindow does that once
    // the file is loaded.
    auto Window = std::make_unique<TfrmChildDefSprite>();
    Window->OpenFile(Name); // raises before the window joins the area
    Window->setWindowTitle(Caption);
    TfrmChildDefSprite* Shown = Window.release();
    Area->addSubWindow(Shown)->show();
    return Shown;
}

// ---- opening and showing ------------------------------------------------------

void TfrmChildDefSprite::OpenFile(const std::string& Name) {
    // Everything that can refuse the file works on this local sprite. The window's own state
    // changes only below, which is how a failed load leaves it as it was, even if it is playing.
    auto Loaded = std::make_unique<THMM3DefFile>();
    Loaded->LoadFromFile(Name);
    Loaded->CheckCanvas(); // a canvas too large to draw is refused at once, not per frame
    SetPlaying(false);
    FDef = std::move(Loaded);
    FFileName = Name;
    const QString Path = QFile::decodeName(QByteArray::fromStdString(Name));
    // Keeps the slash: "/games/a.def" gives "/games/". For a name without a slash, lastIndexOf
    // returns -1, so the length is 0 and the folder is empty.
    FExportDir = Path.left(Path.lastIndexOf(QLatin1Char('/')) + 1);
    FReplaceDir = FExportDir;
    MarkModified(this, false);
    FillGroups();
}

void TfrmChildDefSprite::FillGroups() {
    lbGroups->clear();
    for (const TDefGroup& Group : FDef->Groups) {
        const auto Count = static_cast<qulonglong>(Group.Frames.size());
        lbGroups->addItem(Count == 1
                              ? QStringLiteral("Group %1 (1 frame)").arg(Group.Id)
                              : QStringLiteral("Group %1 (%2 frames)").arg(Group.Id).arg(Count));
    }
    // Choosing row 0 runs lbGroupsChange through the list's signal. A sprite without groups has no
    // row to choose, so the method is called directly to empty the frame list and the view.
    if (lbGroups->count() > 0)
        lbGroups->setCurrentRow(0);
    else
        lbGroupsChange();
}

// The chosen row is the index into FDef's groups. It is checked against them because FDef is
// swapped before FillGroups refills the list. The pointer leads into FDef and must not be kept
// once FDef is replaced.
const TDefGroup* TfrmChildDefSprite::ChosenGroup() const {
    const int Row = lbGroups->currentRow();
    if (Row < 0 || static_cast<size_t>(Row) >= FDef->Groups.size())
        return nullptr;
    return &FDef->Groups[static_cast<size_t>(Row)];
}

void TfrmChildDefSprite::lbGroupsChange() {
    lbFrames->clear();
    if (const TDefGroup* Group = ChosenGroup()) {
        for (size_t i = 0; i < Group->Frames.size(); ++i)
            lbFrames->addItem(QStringLiteral("%1  %2")
                                  .arg(static_cast<qulonglong>(i))
                                  .arg(QString::fromLatin1(Group->Frames[i].Name)));
    }
    // As with the groups, the signal does the work when there is a row to choose; an empty group
    // calls lbFramesChange directly, which blanks the view.
    if (lbFrames->count() > 0)
        lbFrames->setCurrentRow(0);
    else
        lbFramesChange();
}

// Runs on the list's signal, and directly when the picture changes while the row stays the same,
// as after a replacement.
void TfrmChildDefSprite::lbFramesChange() {
    const TDefGroup* Group = ChosenGroup();
    const int Row = lbFrames->currentRow();
    if (Group == nullptr || Row < 0 || static_cast<size_t>(Row) >= Group->Frames.size()) {
        // A null picture and an empty status bar stand for "no frame chosen"; FrameImage then
        // returns the null picture.
        imgFrame->SetPicture(QImage());
        StatusBar1->clearMessage();
        return;
    }
    const TDefFrame& Frame = Group->Frames[static_cast<size_t>(Row)];
    imgFrame->SetPicture(DefFrameImage(*FDef, Frame));
    // The row counts from 0, so the last frame of a group of 8 reads "Frame 7 of 8", the same
    // number that the list shows beside its name.
    StatusBar1->showMessage(QStringLiteral("Frame %1 of %2: %3x%4 at %5, %6, encoding %7; "
                                           "canvas %8x%9")
                                .arg(Row)
                                .arg(static_cast<qulonglong>(Group->Frames.size()))
                                .arg(Frame.Width)
                                .arg(Frame.Height)
                                .arg(Frame.Left)
                                .arg(Frame.Top)
                                .arg(Frame.Encoding)
                                .arg(FDef->CanvasWidth)
                                .arg(FDef->CanvasHeight));
}

const QImage& TfrmChildDefSprite::FrameImage() const {
    return imgFrame->Picture();
}

QString TfrmChildDefSprite::StatusText() const {
    return StatusBar1->currentMessage();
}

// ---- playing and zooming ------------------------------------------------------

bool TfrmChildDefSprite::Playing() const {
    return tmrPlay->isActive();
}

void TfrmChildDefSprite::SetPlaying(bool Playing) {
    if (Playing)
        tmrPlay->start();
    else
        tmrPlay->stop();
    sbtnPlay->setText(Playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    FitControls(); // "Pause" may need more room than "Play"
}

void TfrmChildDefSprite::sbtnPlayClick() {
    SetPlaying(!Playing());
}

void TfrmChildDefSprite::tmrPlayTimer() {
    const int Count = lbFrames->count();
    // Wraps round at the end: with 8 frames, row 7 gives (7 + 1) % 8 = 0. With no row chosen, -1
    // gives 0, the first frame. The test for an empty list also keeps the remainder from dividing
    // by zero.
    if (Count > 0)
        lbFrames->setCurrentRow((lbFrames->currentRow() + 1) % Count);
}

void TfrmChildDefSprite::cbZoomChange() {
    imgFrame->SetZoom(ChosenZoom(cbZoom));
}

// ---- export -----------------------------------------------------------------------

void TfrmChildDefSprite::sbtnExportClick() {
    // The name is empty until a file has loaded; there is no sprite to export before that.
    if (FFileName.empty())
        return;
    TFileDialogOptions Options;
    Options.Title = QStringLiteral("Export frames");
    Options.InitialDir = DialogStartFolder(FExportDir);
    const QString Folder = Dialogs().GetExistingDirectory(this, Options);
    if (Folder.isEmpty())
        return;
    // Returns nothing, so it can refuse a folder only by raising. It stands before the lines that
    // remember the folder, so a refused one does not become the next starting folder.
    CheckOutsideWorkspaces(Folder);
    NoteChosenFolder(Folder);
    FExportDir = Folder;
    const bool Png = cbFrameFormat->currentText() == QStringLiteral("PNG");
    // Counted now, from the same sprite that is copied for the job, so the closing message stays
    // right if FDef changes meanwhile.
    size_t Frames = 0;
    for (const TDefGroup& Group : FDef->Groups)
        Frames += Group.Frames.size();
    // The job draws from a copy: the window may change its sprite meanwhile.
    auto Exported = std::make_shared<bool>(false);
    // The work function uses only what it captured and no member of the window. Both functions
    // share the flag, which outlives this method; it becomes true only when ExportDefFrames has
    // returned without raising, so an export that raised is not reported as done.
    RunCommandJob(
        *FJobs, QStringLiteral("Exporting frames"),
        [Def = std::make_shared<const THMM3DefFile>(*FDef),
         Into = QFile::encodeName(Folder).toStdString(), Png, Exported](TJob& Job) {
            ExportDefFrames(*Def, Into, Png ? PngFrameFormat() : BitmapFrameFormat(), Job);
            *Exported = true;
        },
        [this, Exported, Frames, Folder] {
            // Until another frame is chosen, the status bar says where the frames went.
            if (*Exported)
                StatusBar1->showMessage(QStringLiteral("Exported %1 frames to %2")
                                            .arg(static_cast<qulonglong>(Frames))
                                            .arg(Folder));
        });
}

// ---- editing ----------------------------------------------------------------------

// The picture takes the shown frame's place under the rules of def-build, keeping the
// frame's name and encoding; the sprite is written anew in memory and shown from there.
void TfrmChildDefSprite::sbtnReplaceFrameClick() {
    // Read once, before the dialog: if the selection moves while the dialog is open, the frame
    // replaced is still the one that was chosen at the click.
    const int GroupRow = lbGroups->currentRow();
    const int FrameRow = lbFrames->currentRow();
    if (ChosenGroup() == nullptr || FrameRow < 0)
        return;
    TFileDialogOptions Options;
    Options.Title = QStringLiteral("Replace frame");
    Options.InitialDir = DialogStartFolder(FReplaceDir);
    Options.Filter = QStringLiteral("Pictures (*.png *.bmp);;PNG image (*.png);;Windows Bitmap "
                                    "(*.bmp);;All files (*)");
    const QString Chosen = Dialogs().GetOpenFileName(this, Options);
    if (Chosen.isEmpty())
        return;
    NoteChosenFile(Chosen);
    FReplaceDir = Chosen.left(Chosen.lastIndexOf(QLatin1Char('/')) + 1);
    TWaitCursor Wait;
    const std::string Name = QFile::encodeName(Chosen).toStdString();
    // An editable form of the sprite. FDef itself is untouched until the swap below, so a picture
    // that cannot be read or fitted leaves the window unchanged.
    TDefSprite Sprite = DefSpriteOf(*FDef);
    TDefSpriteFrame& Frame =
        Sprite.Groups[static_cast<size_t>(GroupRow)].Frames[static_cast<size_t>(FrameRow)];
    TDefSpriteFrame Replaced =
        FrameFromPicture(ReadPictureFile(Name), Sprite.Palette, Sprite.Width, Sprite.Height, Name);
    // Frame refers to the old frame inside Sprite, so its name and encoding are taken over before
    // the assignment overwrites it.
    Replaced.Name = Frame.Name;
    Replaced.Encoding = Frame.Encoding;
    Frame = std::move(Replaced);
    // Written to bytes and loaded back, so what the window shows comes from the same bytes that
    // Save writes.
    auto Written = std::make_unique<THMM3DefFile>();
    Written->LoadFromBytes(DefSpriteBytes(Sprite));
    FDef = std::move(Written);
    MarkModified(this, true);
    // The selection has not moved, so no signal comes and the redraw is called here. The lists
    // need no refill: the frame keeps its name and its place.
    lbFramesChange();
}

// The file the window opened: for an archive's entry, its file in the workspace, which
// the next Make takes.
void TfrmChildDefSprite::sbtnSaveClick() {
    if (FFileName.empty())
        return;
    TWaitCursor Wait;
    TSaveFileStream Out(FFileName);
    Out.WriteBuffer(FDef->Bytes().data(), static_cast<int64_t>(FDef->Bytes().size()));
    Out.Commit();
    // Reached only when the write and Commit did not raise. After an error the mark stays, and by
    // it AskToSaveChanges knows to keep the window open.
    MarkModified(this, false);
}

// ---- closing -------------------------------------------------------------------

bool TfrmChildDefSprite::CloseQuery() {
    return AskToSaveChanges(this, [this] { sbtnSaveClick(); });
}

void TfrmChildDefSprite::closeEvent(QCloseEvent* Event) {
    // An ignored close event keeps the window open; an accepted one also frees it, because of
    // WA_DeleteOnClose.
    Event->setAccepted(CloseQuery());
}

} // namespace varnholt
