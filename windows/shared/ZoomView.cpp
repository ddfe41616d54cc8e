#include "ZoomView.h"

#include <QComboBox>
#include <QPainter>

namespace varnholt {

QComboBox* NewZoomBox(QWidget* Parent, const QRect& Place, int Zoom) {
    auto* Box = new QComboBox(Parent);
    Box->setObjectName(QStringLiteral("cbZoom"));
    Box->setGeometry(Place);
    Box->setFocusPolicy(Qt::NoFocus);
    for (int Each = MinZoom; Each <= MaxZoom; ++Each)
        Box->addItem(QStringLiteral("%1x").arg(Each));
    Box->setCurrentIndex(Zoom - MinZoom);
    return Box;
}

int ChosenZoom(const QComboBox* Box) {
    return Box->currentIndex() + MinZoom;
}

TZoomedView::TZoomedView(QWidget* Parent) : QWidget(Parent) {
    resize(0, 0);
}

void TZoomedView::SetZoom(int Zoom) {
    FZoom = Zoom;
    PictureChanged();
}

void TZoomedView::PictureChanged() {
    resize(sizeHint());
    update();
}

QSize TZoomedView::sizeHint() const {
    return ShownPicture().size() * FZoom;
}

void TZoomedView::paintEvent(QPaintEvent*) {
    const QImage& Picture = ShownPicture();
    if (Picture.isNull())
        return;
    QPainter Canvas(this);
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Canvas.drawImage(QRect(QPoint(0, 0), sizeHint()), Picture);
}

} // namespace varnholt
