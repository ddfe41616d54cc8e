// The picture of the preview pane: an image centred in the view, scaled down to fit it
// and never enlarged beyond its own size.
#pragma once

#include <QImage>
#include <QWidget>

namespace varnholt {

class TPreviewImageView : public QWidget {
    Q_OBJECT

public:
    explicit TPreviewImageView(QWidget* Parent = nullptr);

    void SetPicture(const QImage& Picture);
    // The picture at its own size, as it was handed in.
    const QImage& Picture() const { return FPicture; }
    // Where the picture is drawn in the view: its size scaled down to fit, centred.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage FPicture;
};

} // namespace varnholt
