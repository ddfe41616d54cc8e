/*
 * Paints one image in the middle of a widget. SetPicture stores it and asks for a repaint;
 * paintEvent then draws it into the rectangle that PictureRect works out from the widget's present
 * size.
 */
#include "PreviewImageView.h"

#include <QPainter>

namespace varnholt {

TPreviewImageView::TPreviewImageView(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(32, 32);
}

void TPreviewImageView::SetPicture(const QImage& Picture) {
    FPicture = Picture;
    update();
}

QRect TPreviewImageView::PictureRect() const {
    if (FPicture.isNull())
        return {};
    QSize Shown = FPicture.size();
    if (Shown.width() > width() || Shown.height() > height())
        Shown.scale(size(), Qt::KeepAspectRatio);
    // A 2000x1 picture in a view 100 wide scales to 100x0, which would draw nothing; one pixel is
    // kept.
    Shown = Shown.expandedTo({1, 1});
    return {QPoint((width() - Shown.width()) / 2, (height() - Shown.height()) / 2), Shown};
}

void TPreviewImageView::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter Canvas(this);
    const QRect Place = PictureRect();
    // A picture at its own size shows whole pixels; a smaller one is smoothed.
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, Place.size() != FPicture.size());
    Canvas.drawImage(Place, FPicture);
}

} // namespace varnholt
