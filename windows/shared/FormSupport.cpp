#include "FormSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace varnholt {

QFont FormFont() {
    QFont Font;
    Font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans")});
    Font.setStyleHint(QFont::SansSerif);
    Font.setPointSize(8);
    return Font;
}

void SetUpForm(QWidget* Form) {
    Form->setFont(FormFont());
    QPalette Palette = Form->palette();
    Palette.setColor(QPalette::Window, Palette.color(QPalette::Button));
    Form->setPalette(Palette);
    Form->setAutoFillBackground(true);
}

TWaitCursor::TWaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter Canvas(this);
    Canvas.setPen(palette().color(QPalette::Dark));
    Canvas.drawLine(0, 0, 0, height() - 1);
    Canvas.setPen(palette().color(QPalette::Light));
    Canvas.drawLine(1, 0, 1, height() - 1);
}

TListUpdate::TListUpdate(QAbstractItemView* List) : FList(List) {
    FList->setUpdatesEnabled(false);
}

TListUpdate::~TListUpdate() {
    FList->setUpdatesEnabled(true);
    FList->viewport()->update();
}

QPushButton* NewToolButton(QWidget* Parent, const char* Name, const QString& Caption,
                           const QRect& Place) {
    auto* Button = new QPushButton(Caption, Parent);
    Button->setObjectName(QLatin1String(Name));
    Button->setGeometry(Place);
    Button->setFocusPolicy(Qt::NoFocus);
    return Button;
}

QLabel* NewWarningBand(QWidget* Parent, const char* Name) {
    auto* Band = new QLabel(Parent);
    Band->setObjectName(QLatin1String(Name));
    Band->setWordWrap(true);
    Band->setMargin(4);
    Band->setTextFormat(Qt::PlainText);
    QPalette Palette = Band->palette();
    Palette.setColor(QPalette::Window, QColor(255, 244, 214));
    Palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Band->setPalette(Palette);
    Band->setAutoFillBackground(true);
    Band->hide();
    return Band;
}

void SetWarning(QLabel* Band, const QString& Text) {
    Band->setText(Text);
    Band->setVisible(!Text.isEmpty());
}

QWidget* NewBevel(QWidget* Parent, const char* Name, int Left) {
    auto* Bevel = new TBevel(Parent);
    Bevel->setObjectName(QLatin1String(Name));
    Bevel->setGeometry(Left, 2, 9, 21);
    return Bevel;
}

namespace {

// The gap between a button's caption and its border, on either side.
constexpr int kButtonTextGap = 8;
// The gap between a button's text line and its top and bottom border.
constexpr int kButtonLineGap = 4;

} // namespace

QSize ButtonSizeFor(const QPushButton* Button, const QSize& Design) {
    const QFontMetrics Metrics = Button->fontMetrics();
    const QSize Text = Metrics.size(Qt::TextShowMnemonic, Button->text());
    return Design.expandedTo(
        QSize(Text.width() + 2 * kButtonTextGap, Text.height() + 2 * kButtonLineGap));
}

QSize LabelSizeFor(const QLabel* Label, const QSize& Design) {
    const QRect Frame = Label->contentsRect();
    const QSize Border = Label->size() - Frame.size();
    const QSize Text = Label->fontMetrics().size(0, Label->text());
    return Design.expandedTo(Text + Border);
}

int PlaceToolRow(QWidget* Panel, int DesignHeight, std::initializer_list<TToolSlot> Slots) {
    int Shift = 0;
    int ButtonHeight = 0;
    for (const TToolSlot& Slot : Slots) {
        if (const auto* Button = qobject_cast<const QPushButton*>(Slot.Control))
            ButtonHeight =
                std::max(ButtonHeight, ButtonSizeFor(Button, Slot.Design.size()).height());
    }
    int Right = 0;
    for (const TToolSlot& Slot : Slots) {
        QRect Place = Slot.Design.translated(Shift, 0);
        if (const auto* Button = qobject_cast<const QPushButton*>(Slot.Control)) {
            const int Width = ButtonSizeFor(Button, Slot.Design.size()).width();
            Shift += Width - Place.width();
            Place.setSize(QSize(Width, ButtonHeight));
        } else {
            Place.setHeight(std::max(Place.height(), ButtonHeight - 1));
        }
        Slot.Control->setGeometry(Place);
        Right = std::max(Right, Place.left() + Place.width());
    }
    const int Top = Slots.size() > 0 ? Slots.begin()->Design.top() : 0;
    Panel->setFixedHeight(std::max(DesignHeight, ButtonHeight + 2 * Top));
    return Right;
}

void ShowStatusText(QWidget* From, const QString& Text) {
    // The tip travels up to the frame window, which shows it in its status bar.
    QStatusTipEvent Tip(Text);
    QApplication::sendEvent(From, &Tip);
}

void StackBands(QWidget* Form, std::initializer_list<QWidget*> Bands, const QWidget* Filler) {
    auto* Layout = new QVBoxLayout(Form);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    for (QWidget* Band : Bands)
        Layout->addWidget(Band, Band == Filler ? 1 : 0);
}

QStatusBar* NewStatusBar(QWidget* Parent, int Height) {
    auto* Bar = new QStatusBar(Parent);
    Bar->setObjectName(QStringLiteral("StatusBar1"));
    Bar->setFixedHeight(Height);
    return Bar;
}

} // namespace varnholt
