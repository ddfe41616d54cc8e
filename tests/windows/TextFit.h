// Checks that every caption, header and button text of a window is shown whole in the
// font it is drawn with, and makes a window's fonts larger to check the same there.
#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace varnholt::test {

// True when Actual is Design, or Design moved right and grown where the font needs more.
inline bool GrownFrom(const QRect& Actual, const QRect& Design) {
    return Actual.top() >= Design.top() && Actual.left() >= Design.left() &&
           Actual.width() >= Design.width() && Actual.height() >= Design.height();
}

// The gap a button keeps between its caption and its border, on either side.
constexpr int kButtonGap = 3;

// The controls of Root, shown or not, whose texts do not fit them, each as "name: text".
inline QStringList CutTexts(const QWidget* Root) {
    QStringList Cut;
    for (const QLabel* Label : Root->findChildren<QLabel*>()) {
        if (Label->text().isEmpty() || Label->wordWrap() || !Label->pixmap().isNull())
            continue;
        const QSize Text = Label->fontMetrics().size(0, Label->text());
        const QSize Room = Label->contentsRect().size();
        if (Text.width() > Room.width() || Text.height() > Room.height())
            Cut.append(Label->objectName() + QStringLiteral(": ") + Label->text());
    }
    for (const QAbstractButton* Button : Root->findChildren<QAbstractButton*>()) {
        if (Button->text().isEmpty() || Button->objectName().isEmpty())
            continue;
        const QSize Text = Button->fontMetrics().size(Qt::TextShowMnemonic, Button->text());
        if (Text.width() + 2 * kButtonGap > Button->width() || Text.height() > Button->height())
            Cut.append(Button->objectName() + QStringLiteral(": ") + Button->text());
    }
    return Cut;
}

// Scales every font set on Root or its children by Factor, the children's first, so that
// Root's own change comes last and sees them all.
inline void ScaleFonts(QWidget* Root, double Factor) {
    for (QWidget* Child : Root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        ScaleFonts(Child, Factor);
    if (!Root->testAttribute(Qt::WA_SetFont))
        return;
    QFont Font = Root->font();
    if (Font.pixelSize() > 0)
        Font.setPixelSize(static_cast<int>(Font.pixelSize() * Factor + 0.5));
    else
        Font.setPointSizeF(Font.pointSizeF() * Factor);
    Root->setFont(Font);
}

} // namespace varnholt::test
