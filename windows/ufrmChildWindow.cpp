#include "ufrmChildWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace varnholt {

TfrmMDIChild::TfrmMDIChild(QWidget* Owner)
    : QWidget(qobject_cast<QMdiArea*>(Owner) ? nullptr : Owner) {
    setObjectName(QStringLiteral("frmMDIChild"));
    setWindowTitle(QStringLiteral("MDI Child"));
    setAttribute(Qt::WA_DeleteOnClose); // FormClose: closing frees the window
    resize(290, 207);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Text that runs past the window either way can be scrolled to.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Memo1);
    setFocusProxy(Memo1);
    // A few lines of text and both scroll bars stay in view when the frame tiles.
    setMinimumSize(120, 80);

    // Placed in an MDI area, the window becomes one of its sub-windows at once.
    if (auto* Area = qobject_cast<QMdiArea*>(Owner))
        Area->addSubWindow(this)->show();
}

} // namespace varnholt
