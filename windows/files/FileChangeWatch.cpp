#include "FileChangeWatch.h"

#include "platform/FileIdentity.h"
#include "windows/files/CloseQuery.h"
#include "windows/files/FileWindow.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/TextCodec.h"

#include <QEvent>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

namespace varnholt {

namespace {

// A burst of writes costs one look.
constexpr int kSettleMilliseconds = 150;

class TFileChangeWatch : public QObject {
public:
    TFileChangeWatch(QWidget* Window, TFileWindow* File)
        : QObject(Window), FWindow(Window), FFile(File), FWatcher(new QFileSystemWatcher(this)),
          FSettle(new QTimer(this)) {
        FSettle->setSingleShot(true);
        FSettle->setInterval(kSettleMilliseconds);
        connect(FWatcher, &QFileSystemWatcher::fileChanged, FSettle,
                static_cast<void (QTimer::*)()>(&QTimer::start));
        connect(FSettle, &QTimer::timeout, this, [this] { Look(); });
        Window->installEventFilter(this);
        Known();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == FWindow) {
            if (Event->type() == QEvent::WindowActivate)
                Look();
            // Saved (or read): what the file holds now is the window's own.
            else if (Event->type() == QEvent::ModifiedChange && !FWindow->isWindowModified())
                Known();
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    // The file as the window knows it now; watched again, as a replaced file is a new one.
    void Known() {
        FName = FFile->FileName();
        FIdentity = FileIdentityOf(FName);
        const QString Path = TextFromBytes(FName);
        if (!FWatcher->files().isEmpty())
            FWatcher->removePaths(FWatcher->files());
        if (FIdentity.Exists)
            FWatcher->addPath(Path);
    }

    void Look() {
        if (FLooking)
            return;
        if (FFile->FileName() != FName)
            return Known(); // moved with its entry: the same content under a new name
        const TFileIdentity Now = FileIdentityOf(FName);
        if (Now == FIdentity || !Now.Exists)
            return; // unchanged, or gone: the window keeps what it shows
        FLooking = true;
        const bool Reload =
            !FWindow->isWindowModified() ||
            Dialogs().Confirm(FWindow, QStringLiteral("\"%1\" was changed by another program.\n"
                                                      "Read it again and drop your changes?")
                                           .arg(UnmarkedCaption(FWindow)));
        if (Reload)
            RunGuarded(FWindow, [this] { FFile->OpenFile(FName); });
        Known(); // asked once for each change
        FLooking = false;
    }

    QWidget* FWindow;
    TFileWindow* FFile;
    QFileSystemWatcher* FWatcher;
    QTimer* FSettle;
    std::string FName;
    TFileIdentity FIdentity;
    bool FLooking = false; // the question is open: activations meanwhile do not ask again
};

} // namespace

void WatchOutsideChanges(QWidget* Window) {
    if (TFileWindow* File = Window != nullptr ? FileWindowOf(Window) : nullptr)
        new TFileChangeWatch(Window, File);
}

} // namespace varnholt
