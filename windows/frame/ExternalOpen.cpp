#include "ExternalOpen.h"

#include "platform/FileSystem.h"
#include "windows/frame/FrameHost.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"
#include "windows/shared/TextCodec.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace varnholt {

namespace {

// The local files among the dropped data, as raw bytes; empty when there are none.
std::vector<std::string> LocalFiles(const QMimeData* Data) {
    std::vector<std::string> Files;
    if (Data == nullptr || !Data->hasUrls())
        return Files;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile())
            Files.push_back(BytesFromText(Url.toLocalFile()));
    return Files;
}

// A name relative to the current folder made full, as the Open dialog gives names: the
// recent files must still find it from another folder.
std::string FullName(const std::string& FileName) {
    if (FileName.empty() || FileName[0] == '/')
        return FileName;
    return BytesFromText(QFileInfo(TextFromBytes(FileName)).absoluteFilePath());
}

} // namespace

void OpenFilesFromOutside(TFrameHost& Main, const std::vector<std::string>& FileNames) {
    QWidget* Window = &Main.FrameWindow();
    QPointer<QWidget> Frame(Window);
    for (const std::string& Given : FileNames) {
        const std::string FileName = FullName(Given);
        if (!Frame)
            return; // closed while a file was opening
        if (DirectoryExists(FileName)) {
            Dialogs().ShowMessage(Window, TextFromBytes(FileName) +
                                              QStringLiteral(" is a folder; only files open."));
            continue;
        }
        RunGuarded(Window, [&Main, &FileName] { Main.OpenFileByName(FileName); });
    }
}

TFileDropTarget::TFileDropTarget(TFrameHost& Main) : QObject(&Main.FrameWindow()), FMain(Main) {
    Main.FrameWindow().setAcceptDrops(true);
    Main.FrameWindow().installEventFilter(this);
}

bool TFileDropTarget::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != &FMain.FrameWindow())
        return false;
    if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
        auto* Drag = static_cast<QDropEvent*>(Event);
        if (LocalFiles(Drag->mimeData()).empty())
            return false;
        Drag->acceptProposedAction();
        return true;
    }
    if (Event->type() == QEvent::Drop) {
        auto* Drop = static_cast<QDropEvent*>(Event);
        const std::vector<std::string> Files = LocalFiles(Drop->mimeData());
        if (Files.empty())
            return false;
        Drop->acceptProposedAction();
        // The drag's source waits for the drop to end: the files open once it has.
        QPointer<QWidget> Frame(&FMain.FrameWindow());
        QMetaObject::invokeMethod(
            this,
            [Frame, Main = &FMain, Files] {
                if (Frame)
                    OpenFilesFromOutside(*Main, Files);
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

} // namespace varnholt
