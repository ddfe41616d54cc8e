// What the windows share in look and in the handling of long operations: the forms' font
// and background, the hourglass cursor, and the vertical separator line of the tool bars.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QLabel;
class QPushButton;
class QStatusBar;

class QAbstractItemView;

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

// Stops List from repainting until the end of the block, then repaints it whole.
class TListUpdate {
public:
    explicit TListUpdate(QAbstractItemView* List);
    ~TListUpdate();
    TListUpdate(const TListUpdate&) = delete;
    TListUpdate& operator=(const TListUpdate&) = delete;

private:
    QAbstractItemView* FList;
};

// A tool-bar button named Name at Place; it takes no focus, so the focus stays in the
// window's main control.
QPushButton* NewToolButton(QWidget* Parent, const char* Name, const QString& Caption,
                           const QRect& Place);
// A tool-bar separator (TBevel) named Name at Left.
QWidget* NewBevel(QWidget* Parent, const char* Name, int Left);

// Room for texts in the font a control draws with. The designed sizes were drawn for a
// narrower font: a control keeps its designed size where its text fits and grows where
// the font needs more, so that no caption is ever cut.

// The size a push button needs for its caption: the text with a gap on either side that
// keeps it off the button's border; at least Design.
QSize ButtonSizeFor(const QPushButton* Button, const QSize& Design);
// The size a one-line or multi-line label needs for its text; at least Design.
QSize LabelSizeFor(const QLabel* Label, const QSize& Design);

// One control of a tool-bar row and its designed place.
// The designed heights of a child window's tool bar and status bar, before the font grows
// them.
constexpr int ToolBarHeight = 26;
constexpr int StatusBarHeight = 19;

struct TToolSlot {
    QWidget* Control;
    QRect Design;
};
// Places a row of tool buttons and separators on Panel: every button grows to its caption,
// and what a button grew moves everything after it to the right; separators follow the
// buttons' height. Panel's height grows from DesignHeight as the buttons need. Returns
// the right edge (exclusive) of the row.
int PlaceToolRow(QWidget* Panel, int DesignHeight, std::initializer_list<TToolSlot> Slots);

// Lays Bands out from the top of Form to its bottom, without margins or spacing; Filler,
// one of them, takes the room the others leave.
void StackBands(QWidget* Form, std::initializer_list<QWidget*> Bands, const QWidget* Filler);

// The status bar "StatusBar1" of a child window: Height pixels high.
QStatusBar* NewStatusBar(QWidget* Parent, int Height);

// Shows Text in the status bar of the frame window that holds From; an empty Text clears
// it. A window without such a frame shows nothing.
void ShowStatusText(QWidget* From, const QString& Text);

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
