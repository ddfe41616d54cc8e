#include "ufrmChildPCXImage.h"

#include "imaging/PngFile.h"
#include "model/FileKind.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/Settings.h"
#include "windows/shared/TextCodec.h"
#include "windows/shared/UserFolders.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace varnholt {

QPointer<TfrmChildPCXImage> frmChildPCXImage;

const QString TfrmChildPCXImage::BitmapFilter = QStringLiteral("Windows Bitmap (*.bmp)");
const QString TfrmChildPCXImage::PngFilter = QStringLiteral("PNG image (*.png)");
const QString TfrmChildPCXImage::PictureFilter =
    QStringLiteral("Pictures (*.bmp *.png);;Windows Bitmap (*.bmp);;PNG image (*.png)");

namespace {

// The folder part of a file name, with its trailing "/".
QString FolderOf(const QString& Name) {
    return TextFromBytes(ExtractFilePath(BytesFromText(Name)));
}

} // namespace

// ---- the window -----------------------------------------------------------------

TfrmChildPCXImage::TfrmChildPCXImage(QWidget* Owner)
    : QWidget(qobject_cast<QMdiArea*>(Owner) ? nullptr : Owner) {
    setObjectName(QStringLiteral("frmChildPCXImage"));
    setWindowTitle(QStringLiteral("frmChildPCXImage"));
    setAttribute(Qt::WA_DeleteOnClose); // closing frees the window, and the image with it
    SetUpForm(this);
    resize(688, 446); // the client area of the designed 696 x 480 window

    pnlTools = new QFrame(this);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    pnlTools->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlTools->setFixedHeight(ToolBarHeight);
    sbtnMake = NewToolButton(pnlTools, "sbtnMake", QStringLiteral("Save"), {7, 2, 50, 22});
    Bevel1 = NewBevel(pnlTools, "Bevel1", 64);
    sbtnChangePixelFormat = NewToolButton(pnlTools, "sbtnChangePixelFormat",
                                          QStringLiteral("Change pixel format"), {72, 2, 105, 22});
    Bevel2 = NewBevel(pnlTools, "Bevel2", 184);
    sbtnSaveAsBitmap = NewToolButton(pnlTools, "sbtnSaveAsBitmap",
                                     QStringLiteral("Save as Bitmap..."), {192, 2, 89, 22});
    sbtnSaveAsPng = NewToolButton(pnlTools, "sbtnSaveAsPng", QStringLiteral("Save as PNG..."),
                                  {288, 2, 89, 22});
    sbtnAssignBitmap = NewToolButton(pnlTools, "sbtnAssignBitmap",
                                     QStringLiteral("Assign Bitmap..."), {384, 2, 89, 22});
    Bevel3 = NewBevel(pnlTools, "Bevel3", 480);
    const int Zoom = ImageZoom(); // the zoom last chosen in any image window
    cbZoom = NewZoomBox(pnlTools, {488, 2, 50, 22}, Zoom);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new TImage;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->SetZoom(Zoom);
    ScrollBox1->setWidget(Image1);

    StatusBar1 = NewStatusBar(this, StatusBarHeight);
    StackBands(this, {pnlTools, ScrollBox1, StatusBar1}, ScrollBox1);

    connect(sbtnMake, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnMakeClick(); }));
    connect(sbtnChangePixelFormat, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnChangePixelFormatClick(); }));
    connect(sbtnSaveAsBitmap, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnSaveAsBitmapClick(); }));
    connect(sbtnSaveAsPng, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnSaveAsPngClick(); }));
    connect(sbtnAssignBitmap, &QPushButton::clicked, this,
            Guarded(this, [this](bool) { sbtnAssignBitmapClick(); }));
    connect(cbZoom, &QComboBox::currentIndexChanged, this,
            Guarded(this, [this](int) { cbZoomChange(); }));

    FPCXImage = std::make_unique<THMM3PCXImage>();
    FitControls();
    FControlsBuilt = true;

    // Placed in an MDI area, the window becomes one of its sub-windows at once.
    if (auto* Area = qobject_cast<QMdiArea*>(Owner))
        Area->addSubWindow(this)->show();
}

TfrmChildPCXImage::~TfrmChildPCXImage() = default;

void TfrmChildPCXImage::FitControls() {
    const int ToolsRight = PlaceToolRow(pnlTools, ToolBarHeight,
                                        {{sbtnMake, {7, 2, 50, 22}},
                                         {Bevel1, {64, 2, 9, 21}},
                                         {sbtnChangePixelFormat, {72, 2, 105, 22}},
                                         {Bevel2, {184, 2, 9, 21}},
                                         {sbtnSaveAsBitmap, {192, 2, 89, 22}},
                                         {sbtnSaveAsPng, {288, 2, 89, 22}},
                                         {sbtnAssignBitmap, {384, 2, 89, 22}},
                                         {Bevel3, {480, 2, 9, 21}},
                                         {cbZoom, {488, 2, 50, 22}}});
    StatusBar1->setFixedHeight(std::max(StatusBarHeight, StatusBar1->fontMetrics().height() + 6));
    // Every button in reach, and room for the picture and both scroll bars.
    const int ScrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setMinimumSize(ToolsRight + sbtnMake->x(),
                   pnlTools->height() + StatusBar1->height() + 2 * ScrollBar + 32);
}

QSize TfrmChildPCXImage::sizeHint() const {
    return FFittedSize.expandedTo(minimumSize());
}

void TfrmChildPCXImage::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::FontChange && FControlsBuilt)
        FitControls();
}

QString TfrmChildPCXImage::StatusText() const {
    return StatusBar1->currentMessage();
}

void TfrmChildPCXImage::SetStatusText(const QString& Text) {
    if (Text.isEmpty())
        StatusBar1->clearMessage();
    else
        StatusBar1->showMessage(Text);
}

// ---- opening and showing ------------------------------------------------------

void TfrmChildPCXImage::OpenFile(const QString& Name) {
    OpenFile(BytesFromText(Name));
}

void TfrmChildPCXImage::OpenFile(const std::string& Name) {
    SetStatusText(QString());
    MarkModified(this, false);
    FFileName = Name;
    FSaveDialogDir = TextFromBytes(ExtractFilePath(Name));
    // The picture goes before the load, so that a load that fails cannot leave the window
    // showing a picture that the (then empty) image no longer holds.
    Image1->Bitmap().Clear();
    Image1->PictureChanged();
    LoadImageFile(FFileName);
    ShowImage();
    if (Image1->Bitmap().Empty())
        return; // no image in the file: no picture, no status text, the size stays

    if (!FrameWindow()->isMaximized())
        FitToPicture();
    UpdateStatus();
}

void TfrmChildPCXImage::LoadImageFile(const std::string& Name) {
    FFileFormat = TFileFormat::ffPCX;
    if (FileKindOf(Name) == TFileKind::fkPicture)
        OpenPictureFile(Name);
    else
        FPCXImage->LoadFromFile(Name);
}

void TfrmChildPCXImage::OpenPictureFile(const std::string& Name) {
    TPictureFormat Format;
    const TFramePicture Picture = LoadPictureFile(Name, Format);
    // The image of a file read before stays only until the new one has been read whole.
    auto Image = std::make_unique<THMM3PCXImage>();
    CopyFromPicture(*Image, Picture);
    FPCXImage = std::move(Image);
    FFileFormat = Format == TPictureFormat::pfPng ? TFileFormat::ffPng : TFileFormat::ffBmp;
    TellDroppedTransparency(Picture, Name); // "Save" would write the picture without it
}

void TfrmChildPCXImage::TellDroppedTransparency(const TFramePicture& Picture,
                                                const std::string& Name) {
    if (!Picture.Alpha.empty())
        Dialogs().ShowMessage(this, QString::fromStdString(DroppedTransparencyText(Name)));
}

void TfrmChildPCXImage::FitToPicture() {
    const QStyle* Style = style();
    const int Caption = Style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int ScrollBar = Style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int Border = ScrollBox1->frameWidth();
    // Room for the scroll bars, the border, the bands and a caption around the picture,
    // and never narrower than the tool bar, so that every control stays in reach.
    const QSize Around(ScrollBar + 2 * Border, Caption + ScrollBar + 2 * Border +
                                                   pnlTools->height() + StatusBar1->height());
    const int ToolsWidth = cbZoom->geometry().right() + 1 + sbtnMake->x();
    const auto Fitted = [&](const QSize& Picture) {
        const QSize Size = Picture + Around;
        return QSize(std::max(Size.width(), ToolsWidth), Size.height());
    };
    // A magnified picture is fitted only as far as the room allows, the picture at 1x
    // always, so that the zoom never makes a window smaller than it was without it.
    const QSize Unmagnified(FPCXImage->Width, FPCXImage->Height);
    FFittedSize =
        Fitted(Image1->sizeHint()).boundedTo(RoomForPicture()).expandedTo(Fitted(Unmagnified));
    SetClientSize(FFittedSize);
}

void TfrmChildPCXImage::ShowImage() {
    CopyToBitmap(*FPCXImage, Image1->Bitmap());
    Image1->PictureChanged();
}

void TfrmChildPCXImage::UpdateStatus() {
    SetStatusText(QString::fromStdString(ImageStatusText(*FPCXImage)));
}

QWidget* TfrmChildPCXImage::FrameWindow() {
    if (auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return Sub;
    return this;
}

QSize TfrmChildPCXImage::RoomForPicture() {
    QWidget* Frame = FrameWindow();
    if (auto* Sub = qobject_cast<QMdiSubWindow*>(Frame); Sub != nullptr && Sub->mdiArea())
        return Sub->mdiArea()->viewport()->size() - (Sub->size() - Sub->contentsRect().size());
    return screen()->availableGeometry().size();
}

void TfrmChildPCXImage::SetClientSize(const QSize& Size) {
    QWidget* Frame = FrameWindow();
    if (Frame == this) {
        resize(Size);
        return;
    }
    // The sub-window's title bar and frame lie outside its contents rectangle.
    Frame->resize(Size + (Frame->size() - Frame->contentsRect().size()));
}

// ---- the tool buttons ---------------------------------------------------------

void TfrmChildPCXImage::sbtnMakeClick() {
    if (FPCXImage->IsEmpty())
        return;
    TWaitCursor Wait;
    // A picture opened from a PNG or BMP file is written back in its own format, as an
    // image editor does; "Save as..." of the other formats stays at hand.
    switch (FFileFormat) {
    case TFileFormat::ffPng:
        SavePictureFile(*FPCXImage, FFileName, TPictureFormat::pfPng); // 8-bit stays indexed
        break;
    case TFileFormat::ffBmp:
        SavePictureFile(*FPCXImage, FFileName, TPictureFormat::pfBmp);
        break;
    case TFileFormat::ffPCX:
        FPCXImage->SaveToFile(FFileName);
        break;
    }
    MarkModified(this, false);
}

void TfrmChildPCXImage::sbtnChangePixelFormatClick() {
    if (FPCXImage->IsEmpty())
        return;
    TWaitCursor Wait;
    if (FPCXImage->PixelFormat == pcx8bit)
        FPCXImage->ConvertTo24Bit();
    else if (FPCXImage->PixelFormat == pcx24bit)
        FPCXImage->ConvertTo8Bit();
    MarkModified(this, true);
    ShowImage();
    UpdateStatus();
}

QString TfrmChildPCXImage::ForceExtension(const QString& Name, const char* Extension) {
    return TextFromBytes(ChangeFileExt(BytesFromText(Name), Extension));
}

QString TfrmChildPCXImage::ProposedName(const char* Extension) const {
    const QString Name = QFile::decodeName(QByteArray::fromStdString(FFileName));
    return Name.isEmpty() ? QString() : ForceExtension(Name.mid(FolderOf(Name).size()), Extension);
}

QString TfrmChildPCXImage::ChooseExportName(const QString& Filter, const char* Extension) {
    TFileDialogOptions Options;
    Options.InitialDir = DialogStartFolder(FSaveDialogDir);
    Options.FileName = ProposedName(Extension);
    Options.Filter = Filter;
    Options.DefaultSuffix = QString::fromLatin1(Extension + 1);
    Options.ConfirmOverwrite = true;
    const QString Chosen = Dialogs().GetSaveFileName(this, Options);
    if (Chosen.isEmpty())
        return QString();
    CheckOutsideWorkspaces(Chosen);
    NoteChosenFile(Chosen);
    FOpenDialogDir = FolderOf(Chosen);
    const QString Name = ForceExtension(Chosen, Extension);
    // The dialog asked about the chosen name only; the forced one may be another file.
    if (Name != Chosen && QFileInfo::exists(Name) &&
        !Dialogs().Confirm(this, QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(Name).fileName())))
        return QString();
    return Name;
}

void TfrmChildPCXImage::sbtnSaveAsBitmapClick() {
    const QString Name = ChooseExportName(BitmapFilter, ".bmp");
    if (Name.isEmpty())
        return;
    TWaitCursor Wait;
    Image1->Bitmap().SaveToFile(BytesFromText(Name));
}

void TfrmChildPCXImage::sbtnSaveAsPngClick() {
    if (FPCXImage->IsEmpty())
        return; // as "Save": there is nothing to write
    const QString Name = ChooseExportName(PngFilter, ".png");
    if (Name.isEmpty())
        return;
    TWaitCursor Wait;
    SavePictureFile(*FPCXImage, BytesFromText(Name), TPictureFormat::pfPng); // stays indexed
}

void TfrmChildPCXImage::sbtnAssignBitmapClick() {
    TFileDialogOptions Options;
    Options.InitialDir = DialogStartFolder(FOpenDialogDir);
    Options.Filter = PictureFilter;
    const QString Chosen = Dialogs().GetOpenFileName(this, Options);
    if (Chosen.isEmpty())
        return;
    NoteChosenFile(Chosen);
    TWaitCursor Wait;
    const std::string Name = BytesFromText(Chosen);
    // A failed read, or a picture too large for the game's format, keeps picture and image.
    const TFramePicture Picture = ReadPictureFile(Name);
    CopyFromPicture(*FPCXImage, Picture); // indexed: 8-bit with the picture's colour table
    MarkModified(this, true);
    Image1->Bitmap().Clear(); // a picture without pixels shows none
    ShowImage();
    UpdateStatus();
    TellDroppedTransparency(Picture, Name);
}

// ---- the zoom ------------------------------------------------------------------

void TfrmChildPCXImage::cbZoomChange() {
    const int Zoom = ChosenZoom(cbZoom);
    Image1->SetZoom(Zoom);
    SetImageZoom(Zoom); // for the image windows opened later, in this run and the next
}

// ---- closing -------------------------------------------------------------------

bool TfrmChildPCXImage::CloseQuery() {
    return AskToSaveChanges(this, [this] { sbtnMakeClick(); });
}

void TfrmChildPCXImage::closeEvent(QCloseEvent* Event) {
    Event->setAccepted(CloseQuery());
}

} // namespace varnholt
