#include "FormSupport.h"

#include <QLabel>
#include <QPushButton>

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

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

} // namespace varnholt
