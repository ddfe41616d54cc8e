// What a user sees of a window's bands (tool bar, main control, status bar) whatever the
// fonts: one below the other in their order, from the window's top to its bottom, each
// across the whole width, and every control of a band inside it.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <initializer_list>

namespace varnholt::test {

// Why Bands do not lie so in Window; empty when they do.
inline QString BandsProblem(const QWidget* Window, std::initializer_list<const QWidget*> Bands) {
    int Top = 0;
    for (const QWidget* Band : Bands) {
        const QRect Place = Band->geometry();
        const QString Name = Band->objectName();
        if (Place.left() != 0 || Place.width() != Window->width())
            return Name + QStringLiteral(" is not across the window");
        if (Place.top() != Top)
            return Name + QStringLiteral(" does not follow the band above it");
        if (Place.height() <= 0)
            return Name + QStringLiteral(" has no height");
        for (const QWidget* Control : Band->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!Control->objectName().isEmpty() && !Control->isHidden() &&
                !Band->rect().contains(Control->geometry()))
                return Control->objectName() + QStringLiteral(" sticks out of ") + Name;
        Top = Place.bottom() + 1;
    }
    if (Top != Window->height())
        return QStringLiteral("the bands end above the window's bottom");
    return {};
}

} // namespace varnholt::test
