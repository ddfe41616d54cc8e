// The image window: the window in which one PCX image of the game is open. It owns the
// image, shows it through a bitmap, reports its size and pixel format on the status bar,
// saves it back to its file, switches it between 8-bit and 24-bit pixels, exports the
// shown bitmap as a BMP file or the image as a PNG file, and replaces the image by the
// content of a BMP or PNG file.
#pragma once

#include "imaging/Bitmap.h"
#include "imaging/PictureFile.h"
#include "model/images/PCXImage.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/FileWindow.h"
#include "windows/shared/ZoomView.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QPushButton;
class QScrollArea;
class QStatusBar;

namespace varnholt {

// The picture control: shows its bitmap at 0, 0, magnified by the window's zoom, and takes
// the magnified size. The zoom is the view's alone: the bitmap keeps the picture's pixels.
class TImage : public TZoomedView {
    Q_OBJECT

public:
    using TZoomedView::TZoomedView;

    TBitmap& Bitmap() { return FBitmap; }
    const TBitmap& Bitmap() const { return FBitmap; }

protected:
    const QImage& ShownPicture() const override { return FBitmap.Image(); }

private:
    TBitmap FBitmap;
};

// Changing the pixel format and assigning a bitmap mark the window modified until "Save".
class TfrmChildPCXImage : public QWidget, public TCloseQueryWindow, public TFileWindow {
    Q_OBJECT

public:
    // Owner: nullptr for a window of its own, the widget it is placed in, or an MDI area,
    // in which the window becomes a visible sub-window at once.
    explicit TfrmChildPCXImage(QWidget* Owner = nullptr);
    ~TfrmChildPCXImage() override;

    // Loads the PCX file (or a PNG or BMP file, which the kinds table names a picture) and
    // shows it, with the window fitted to the picture at the chosen
    // zoom unless it is maximized (a magnified picture only as far as the room allows). A missing
    // or invalid file leaves the window empty without a message; an error in opening or reading the
    // file passes on to the caller (run it inside RunGuarded) with the window empty.
    void OpenFile(const std::string& Name) override;
    void OpenFile(const QString& Name);
    void OpenFile(const char* Name) { OpenFile(std::string(Name)); }

    // Draws the image into Image1's bitmap; an empty image leaves the bitmap as it was.
    void ShowImage();
    // The status text: "WxH 8 bits", "WxH 24 bits" or "WxH unknown pixel format".
    void UpdateStatus();

    // The format of the open file, in which "Save" writes the image back.
    enum class TFileFormat { ffPCX, ffPng, ffBmp };
    TFileFormat FileFormat() const { return FFileFormat; }

    // The PCX file's full name as the model's bytes, as passed to OpenFile.
    const std::string& FileName() const override { return FFileName; }
    void FileMoved(const std::string& Name) override { FFileName = Name; }
    const THMM3PCXImage& PCXImage() const { return *FPCXImage; }
    QString StatusText() const;

    // The dialogs' filters ("Assign Bitmap..." takes either kind) and the folders they
    // open in.
    static const QString BitmapFilter;
    static const QString PngFilter;
    static const QString PictureFilter;
    QString SaveDialogInitialDir() const { return FSaveDialogDir; }
    QString OpenDialogInitialDir() const { return FOpenDialogDir; }

    // Name with its extension replaced by Extension (".bmp"), or Extension added when it
    // has none.
    static QString ForceExtension(const QString& Name, const char* Extension);

    // The size the window asks for when the frame arranges it: the one fitted to the image,
    // never below the minimum that keeps the tool buttons and the picture in reach.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* Event) override;

    bool CloseQuery() override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QFrame* pnlTools;
    QPushButton* sbtnMake;
    QWidget* Bevel1;
    QPushButton* sbtnChangePixelFormat;
    QWidget* Bevel2;
    QPushButton* sbtnSaveAsBitmap;
    QPushButton* sbtnSaveAsPng;
    QPushButton* sbtnAssignBitmap;
    QWidget* Bevel3;
    QComboBox* cbZoom; // 1x to 4x, remembered for the image windows opened later
    QScrollArea* ScrollBox1;
    TImage* Image1;
    QStatusBar* StatusBar1;

    // Grows the tool buttons, the status bar and the minimum size to the font.
    void FitControls();
    bool FControlsBuilt = false; // font changes during construction come before the controls
    // Reads the file into the image by its format, which it notes.
    void LoadImageFile(const std::string& Name);
    // A PNG or BMP file's picture becomes the image.
    void OpenPictureFile(const std::string& Name);
    void sbtnMakeClick();
    void sbtnChangePixelFormatClick();
    void sbtnSaveAsBitmapClick();
    void sbtnSaveAsPngClick();
    void sbtnAssignBitmapClick();
    // The image's file name with Extension, as the save dialogs propose it.
    QString ProposedName(const char* Extension) const;
    // Runs the save dialog of an export: the chosen name with Extension forced, asking
    // before that forced name replaces another file; empty when the user gives up.
    QString ChooseExportName(const QString& Filter, const char* Extension);
    // Tells that the picture file Name lost its transparency on its way into the image.
    void TellDroppedTransparency(const TFramePicture& Picture, const std::string& Name);
    void cbZoomChange();
    // Gives the window the client size that shows the picture whole, with the tool bar.
    void FitToPicture();
    // The client size the window may take to show a magnified picture whole: that of the
    // MDI area's view, or of the screen for a window of its own.
    QSize RoomForPicture();
    void SetStatusText(const QString& Text);
    // Gives the window the client size Size, as a sub-window of an MDI area or on its own.
    void SetClientSize(const QSize& Size);
    QWidget* FrameWindow();

    std::string FFileName;
    std::unique_ptr<THMM3PCXImage> FPCXImage;
    TFileFormat FFileFormat = TFileFormat::ffPCX;
    QString FSaveDialogDir;      // SaveDialog1's initial folder
    QString FOpenDialogDir;      // OpenDialog1's initial folder
    QSize FFittedSize{688, 446}; // the designed client size, then the one fitted to the image
};

// The image window that the file dispatch created last; null once that window is gone.
extern QPointer<TfrmChildPCXImage> frmChildPCXImage;

} // namespace varnholt
