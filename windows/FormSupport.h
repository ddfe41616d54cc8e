// What the windows share in look and in the handling of long operations: the forms' font
// and background, the hourglass cursor, and the vertical separator line of the tool bars.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace varnholt {

// The forms' font: a sans-serif face of 8 points ("MS Sans Serif" where it exists).
QFont FormFont();
// Gives Form the forms' font and a background in the button-face colour.
void SetUpForm(QWidget* Form);

// Shows the screen-wide hourglass cursor for its lifetime, then the default again.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A tool-bar button named Name at Place; it takes no focus, so the focus stays in the
// window's main control.
QPushButton* NewToolButton(QWidget* Parent, const char* Name, const QString& Caption,
                           const QRect& Place);
// A tool-bar separator (TBevel) named Name at Left.
QWidget* NewBevel(QWidget* Parent, const char* Name, int Left);

// A vertical separator: a sunken line along the widget's left edge.
class TBevel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// A band for what the user must know about the open file (damage, an unexpected size),
// in dark red on a pale background, wrapping its text; hidden while its text is empty.
QLabel* NewWarningBand(QWidget* Parent, const char* Name);
// Sets the band's text and shows it, or hides it for an empty text.
void SetWarning(QLabel* Band, const QString& Text);

} // namespace varnholt
