// The text window: an MDI child whose whole client area is one multi-line text box. Its
// creator sets the caption (and, for a text entry of an archive, the text); nothing reads
// or stores what is typed into it.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace varnholt {

class TfrmMDIChild : public QWidget {
    Q_OBJECT

public:
    // Owner: nullptr for a window of its own, the widget it is placed in, or an MDI area,
    // in which the window becomes a visible sub-window at once.
    explicit TfrmMDIChild(QWidget* Owner = nullptr);

    QPlainTextEdit* Memo1;
};

} // namespace varnholt
