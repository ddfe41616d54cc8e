#include "KindWindows.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "windows/browser/BrowserState.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/ufrmChildDefSprite.h"
#include "windows/files/ufrmChildHiScore.h"
#include "windows/files/ufrmChildPCXImage.h"
#include "windows/files/ufrmChildWindow.h"
#include "windows/frame/FrameHost.h"
#include "windows/shared/TextCodec.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace varnholt {

namespace {

// Runs Load for Window, which shows already; when the load fails the window goes with its
// sub-window before the error passes on, so that no empty window is left behind.
template <class Load> void LoadOrDiscard(QWidget* Window, Load Work) {
    QPointer<QWidget> Shown(Window);
    try {
        Work();
    } catch (...) {
        if (Shown) {
            QWidget* Frame = qobject_cast<QMdiSubWindow*>(Shown->parentWidget());
            delete (Frame != nullptr ? Frame : Shown.data());
        }
        throw;
    }
}

// The window shows while its file loads.
void OpenHiScore(TFrameHost& Main, const std::string& FileName, const QString& Caption) {
    auto* Window = new TfrmMDIHiScore(Main.ChildArea());
    Window->setWindowTitle(Caption);
    LoadOrDiscard(Window, [&] { Window->OpenFile(FileName); });
}

// Every image window (of a PCX, PNG or BMP file) the dispatch creates is the one frmChildPCXImage
// holds. A file that is not there is an error here, where the image itself would show an empty
// picture.
void OpenPCXImage(TFrameHost& Main, const std::string& FileName, const QString& Caption) {
    if (!FileExists(FileName))
        throw EFOpenError(CannotOpenFileMessage(FileName, SystemErrorText(ENOENT)));
    frmChildPCXImage = new TfrmChildPCXImage(Main.ChildArea());
    frmChildPCXImage->setWindowTitle(Caption);
    TfrmChildPCXImage* Window = frmChildPCXImage;
    LoadOrDiscard(Window, [&] { Window->OpenFile(FileName); });
}

// The browser hands opened entries and the start of "Make" to the frame.
void BindBrowserEvents(TFrameHost& Main, TfrmMDIChildFiles& Window) {
    QPointer<QWidget> Alive(&Main.FrameWindow());
    TFrameHost* Frame = &Main;
    Window.OnOpenEntry = [Alive, Frame](THMM3CustomArchive& Archive, const std::string& Name,
                                        THMM3ArchiveEntry& Entry) {
        if (Alive)
            Frame->OpenArchiveEntry(Archive, Name, Entry);
    };
    Window.OnBeforeMake = [Alive, Frame](QObject* Sender) {
        if (Alive)
            Frame->ArchiveBeforeMake(Sender);
    };
}

TfrmMDIChildFiles* NewBrowser(TFrameHost& Main, TFileKind Kind, const QString& Caption) {
    auto* Window = new TfrmMDIChildFiles(Main.ChildArea(), ArchiveClassOf(Kind));
    Window->Archive()->TempPath = Main.ArchiveTempPath();
    Window->setWindowTitle(Caption);
    return Window;
}

// The archive loads as a job: the window shows at once, and goes again when the load
// fails, once the failure was shown (a cancelled load closes the window itself).
void OpenArchive(TFrameHost& Main, const std::string& FileName, const QString& Caption) {
    TfrmMDIChildFiles* Window = NewBrowser(Main, FileKindOf(FileName), Caption);
    BindBrowserEvents(Main, *Window);
    QObject::connect(
        Window, &TfrmMDIChildFiles::OperationEnded, Window,
        [Window] {
            if (Window->Loaded())
                return;
            QWidget* Frame = qobject_cast<QMdiSubWindow*>(Window->parentWidget());
            (Frame != nullptr ? Frame : Window)->deleteLater();
        },
        Qt::SingleShotConnection);
    LoadOrDiscard(Window, [&] { Window->LoadArchive(FileName); });
}

// The text is read before the window shows, so a failed read leaves none behind.
void OpenText(TFrameHost& Main, const std::string& FileName, const QString& Caption) {
    auto Window = std::make_unique<TfrmMDIChild>();
    Window->OpenFile(FileName);
    Window->setWindowTitle(Caption);
    Main.ChildArea()->addSubWindow(Window.release())->show();
}

// Made only once the sprite has loaded: a damaged one leaves no window.
void OpenSprite(TFrameHost& Main, const std::string& FileName, const QString& Caption) {
    TfrmChildDefSprite::Open(Main.ChildArea(), FileName, Caption);
}

constinit const TKindWindow KindWindows[] = {
    {TFileKind::fkHiScore, &OpenHiScore},
    {TFileKind::fkPCXImage, &OpenPCXImage},
    {TFileKind::fkSound, &OpenArchive},
    {TFileKind::fkVideo, &OpenArchive},
    {TFileKind::fkData, &OpenArchive},
    {TFileKind::fkText, &OpenText},
    {TFileKind::fkSprite, &OpenSprite},
    {TFileKind::fkPicture, &OpenPCXImage}, // read into the image, saved back as read
};

constinit const TKindWindow NoWindow = {TFileKind::fkNone, nullptr};

} // namespace

const TKindWindow& KindWindow(TFileKind Kind) {
    for (const TKindWindow& Row : KindWindows)
        if (Row.Kind == Kind)
            return Row;
    return NoWindow;
}

TKindOpener EntryOpener(TFileKind Kind) {
    return EntryOpensInWindow(Kind) ? KindWindow(Kind).OpenFile : nullptr;
}

QWidget* BrowserOfArchive(const TFrameHost& Main, const THMM3CustomArchive& Archive) {
    for (const QMdiSubWindow* Window : Main.ChildArea()->subWindowList())
        if (auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Window->widget());
            Browser != nullptr && Browser->Archive() == &Archive)
            return Browser;
    return nullptr;
}

void KeepActiveWindowInView(QMdiArea* Area) {
    QMdiSubWindow* Window = Area->activeSubWindow();
    if (Window == nullptr || Window->isMaximized() || Window->isMinimized())
        return;
    const QSize Room = Area->viewport()->size();
    const QSize Size = Window->size().boundedTo(Room).expandedTo(
        Window->minimumSizeHint().expandedTo(Window->minimumSize()));
    const int Left = std::clamp(Window->x(), 0, std::max(0, Room.width() - Size.width()));
    const int Top = std::clamp(Window->y(), 0, std::max(0, Room.height() - Size.height()));
    Window->setGeometry(Left, Top, Size.width(), Size.height());
}

void OpenNewArchive(TFrameHost& Main, TFileKind Kind) {
    TfrmMDIChildFiles* Window = NewBrowser(Main, Kind, NewArchiveCaption(Kind));
    Window->StartNewArchive(Kind);
    BindBrowserEvents(Main, *Window);
    // Once its first "Make" has given it a file, the archive is one to open again.
    QPointer<QWidget> Alive(&Main.FrameWindow());
    TFrameHost* Frame = &Main;
    QObject::connect(Window, &TfrmMDIChildFiles::OperationEnded, Window, [Alive, Frame, Window] {
        if (Alive && !Window->FileName().empty() && !Window->Busy())
            Frame->NoteRecentFile(Window->FileName());
    });
}

} // namespace varnholt
