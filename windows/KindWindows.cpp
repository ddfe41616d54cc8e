#include "KindWindows.h"

#include "windows/BrowserState.h"
#include "windows/ufrmChildDefSprite.h"
#include "windows/ufrmChildHiScore.h"
#include "windows/ufrmChildPCXImage.h"
#include "windows/ufrmChildWindow.h"
#include "windows/ufrmChildWindowFiles.h"
#include "windows/ufrmMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

namespace varnholt {

namespace {

// The window shows before its file loads; a failed load leaves it open, empty.
void OpenHiScore(TfrmMain& Main, const std::string& FileName, const QString& Caption) {
    auto* Window = new TfrmMDIHiScore(Main.ChildArea());
    Window->setWindowTitle(Caption);
    Window->OpenFile(FileName);
}

// Every image window the dispatch creates is the one frmChildPCXImage holds.
void OpenPCXImage(TfrmMain& Main, const std::string& FileName, const QString& Caption) {
    frmChildPCXImage = new TfrmChildPCXImage(Main.ChildArea());
    frmChildPCXImage->setWindowTitle(Caption);
    frmChildPCXImage->OpenFile(FileName);
}

// The browser hands opened entries and the start of "Make" to the frame.
void BindBrowserEvents(TfrmMain& Main, TfrmMDIChildFiles& Window) {
    QPointer<TfrmMain> Self(&Main);
    Window.OnOpenEntry = [Self](THMM3CustomArchive& Archive, const std::string& Name,
                                THMM3ArchiveEntry& Entry) {
        if (Self)
            Self->OpenArchiveEntry(Archive, Name, Entry);
    };
    Window.OnBeforeMake = [Self](QObject* Sender) {
        if (Self)
            Self->ArchiveBeforeMake(Sender);
    };
}

TfrmMDIChildFiles* NewBrowser(TfrmMain& Main, TFileKind Kind, const QString& Caption) {
    auto* Window = new TfrmMDIChildFiles(Main.ChildArea(), ArchiveClassOf(Kind));
    Window->Archive()->TempPath = Main.TempPath;
    Window->setWindowTitle(Caption);
    return Window;
}

// The browser's events are bound only once the load has returned.
void OpenArchive(TfrmMain& Main, const std::string& FileName, const QString& Caption) {
    TfrmMDIChildFiles* Window = NewBrowser(Main, FileKindOf(FileName), Caption);
    Window->LoadArchive(FileName);
    BindBrowserEvents(Main, *Window);
}

// The text is read before the window shows, so a failed read leaves none behind.
void OpenText(TfrmMain& Main, const std::string& FileName, const QString& Caption) {
    auto Window = std::make_unique<TfrmMDIChild>();
    Window->OpenFile(FileName);
    Window->setWindowTitle(Caption);
    Main.ChildArea()->addSubWindow(Window.release())->show();
}

// Made only once the sprite has loaded: a damaged one leaves no window.
void OpenSprite(TfrmMain& Main, const std::string& FileName, const QString& Caption) {
    TfrmChildDefSprite::Open(Main.ChildArea(), FileName, Caption);
}

constinit const TKindWindow KindWindows[] = {
    {TFileKind::fkHiScore, &OpenHiScore, &OpenHiScore},
    {TFileKind::fkPCXImage, &OpenPCXImage, &OpenPCXImage},
    {TFileKind::fkSound, &OpenArchive, nullptr},
    {TFileKind::fkVideo, &OpenArchive, nullptr},
    {TFileKind::fkData, &OpenArchive, nullptr},
    {TFileKind::fkText, nullptr, &OpenText},
    {TFileKind::fkSprite, nullptr, &OpenSprite},
};

constinit const TKindWindow NoWindow = {TFileKind::fkNone, nullptr, nullptr};

} // namespace

const TKindWindow& KindWindow(TFileKind Kind) {
    for (const TKindWindow& Row : KindWindows)
        if (Row.Kind == Kind)
            return Row;
    return NoWindow;
}

void OpenNewArchive(TfrmMain& Main, TFileKind Kind) {
    TfrmMDIChildFiles* Window = NewBrowser(Main, Kind, NewArchiveCaption(Kind));
    Window->StartNewArchive(Kind);
    BindBrowserEvents(Main, *Window);
}

} // namespace varnholt
