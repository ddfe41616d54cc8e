// What the windows that show a picture magnified share: the zoom box of their tool bar
// (1x to 4x) and the view that draws its picture at that zoom, pixel for pixel.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class QComboBox;

namespace varnholt {

constexpr int MinZoom = 1;
constexpr int MaxZoom = 4;

// The zoom box "cbZoom" at Place on Parent, offering 1x to 4x, with Zoom chosen. It takes
// no focus, so the focus stays in the window's main control.
QComboBox* NewZoomBox(QWidget* Parent, const QRect& Place, int Zoom = MinZoom);
// The zoom chosen in a box made by NewZoomBox.
int ChosenZoom(const QComboBox* Box);

// A picture view: its picture magnified Zoom times at 0, 0, each pixel a Zoom x Zoom square
// (no smoothing, so that every pixel stays readable); the view takes the magnified size.
class TZoomedView : public QWidget {
    Q_OBJECT

public:
    explicit TZoomedView(QWidget* Parent = nullptr);

    void SetZoom(int Zoom);
    int Zoom() const { return FZoom; }
    // Call after the picture changed: the view takes its size and repaints.
    void PictureChanged();

    QSize sizeHint() const override;

protected:
    // The picture shown; a null image shows nothing.
    virtual const QImage& ShownPicture() const = 0;
    void paintEvent(QPaintEvent* Event) override;

private:
    int FZoom = MinZoom;
};

} // namespace varnholt
