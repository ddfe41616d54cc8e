// What the frame's services need of the main window: the windows of each kind open in its
// child area and report back to it, and files from outside open through its dispatch. The
// main window implements it; the services take it instead of the main window's own class,
// which is built on them.
#pragma once

#include "model/archives/ArchiveEntry.h"

#include <string>

class QMdiArea;
class QObject;
class QWidget;

namespace varnholt {

class THMM3CustomArchive;

class TFrameHost {
public:
    // The main window itself: the parent of its messages and the target of drops.
    virtual QWidget& FrameWindow() = 0;
    // The area that holds the child windows.
    virtual QMdiArea* ChildArea() const = 0;
    // The session folder under the workspace root (trailing "/"): every archive's TempPath.
    virtual const std::string& ArchiveTempPath() const = 0;
    // Opens FileName in a window of its kind, as the Open command does.
    virtual void OpenFileByName(const std::string& FileName) = 0;
    // A browser's entry was opened: it gets a window of its kind.
    virtual void OpenArchiveEntry(THMM3CustomArchive& Archive, const std::string& FileName,
                                  THMM3ArchiveEntry& Entry) = 0;
    // A browser (Sender) starts a "Make": its entry windows are asked to save first.
    virtual void ArchiveBeforeMake(QObject* Sender) = 0;
    // FileName becomes the newest entry of File > Open Recent.
    virtual void NoteRecentFile(const std::string& FileName) = 0;

protected:
    ~TFrameHost() = default;
};

} // namespace varnholt
