// Files that come from outside the Open dialog: named on the command line, dropped on the
// frame or chosen from the recent files. Each opens as the Open command opens it, with the
// same dispatch and the same error display; an error ends only that file's opening, and
// the next one is tried. A folder is refused with a message.
#pragma once

#include <QObject>

#include <string>
#include <vector>

namespace varnholt {

class TFrameHost;

void OpenFilesFromOutside(TFrameHost& Main, const std::vector<std::string>& FileNames);

// Lets Main take files dropped on it: installed as its event filter, owned by it.
class TFileDropTarget : public QObject {
    Q_OBJECT

public:
    explicit TFileDropTarget(TFrameHost& Main);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TFrameHost& FMain;
};

} // namespace varnholt
