/*
 * Paints the command pictures and the application's icon with QPainter at run time. An index
 * without a picture is answered with a null icon; any other gets a transparent 16 x 16 pixmap, on
 * which one switch draws, partly from shared page, text line and window shapes. The application's
 * icon takes a separate path: one drawing in a 48-unit square, scaled to each size. Nothing is
 * cached here, so each call paints anew.
 */
#include "ActionImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace varnholt {

namespace {

const QColor kInk(40, 40, 40);
const QColor kPaper(Qt::white);
const QColor kFolder(230, 190, 80);
const QColor kBlue(40, 80, 170);
const QColor kTitle(0, 0, 128);

// QRect's right() is left + width - 1, so the outline stays inside R: {1, 1, 9, 11} has its corner
// cut from (6, 1) to (9, 4), and the two lines added last draw the fold there.
void Page(QPainter& P, const QRect& R) {
    P.setPen(kInk);
    P.setBrush(kPaper);
    QPolygon Shape;
    Shape << R.topLeft() << QPoint(R.right() - 3, R.top()) << QPoint(R.right(), R.top() + 3)
          << R.bottomRight() << R.bottomLeft();
    P.drawPolygon(Shape);
    P.drawLine(R.right() - 3, R.top(), R.right() - 3, R.top() + 3);
    P.drawLine(R.right() - 3, R.top() + 3, R.right(), R.top() + 3);
}

void Lines(QPainter& P, const QRect& R) {
    P.setPen(QColor(120, 120, 120));
    // Starts below the fold and stops short of the bottom edge: {1, 1, 9, 11} gets lines at y = 6
    // and 8.
    for (int y = R.top() + 5; y < R.bottom() - 1; y += 2)
        P.drawLine(R.left() + 2, y, R.right() - 2, y);
}

// A small window: frame, title bar.
void Window(QPainter& P, const QRect& R) {
    P.setPen(kInk);
    P.setBrush(kPaper);
    P.drawRect(R);
    // The outline of drawRect runs one pixel past right() and bottom(), so a bar of width - 1
    // fills the inside from edge to edge.
    P.fillRect(R.left() + 1, R.top() + 1, R.width() - 1, 2, kTitle);
}

void DrawImage(QPainter& P, int Index) {
    switch (Index) {
    case aiCut: // scissors
        P.setPen(QPen(kInk, 1.2));
        P.drawLine(QPointF(4, 1), QPointF(10, 10));
        P.drawLine(QPointF(11, 1), QPointF(5, 10));
        P.setPen(QPen(kBlue, 1.5));
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
        P.drawEllipse(QPointF(10.5, 12), 2.5, 2.5);
        break;
    case aiCopy: // two pages
        Page(P, {1, 1, 9, 11});
        Lines(P, {1, 1, 9, 11});
        Page(P, {5, 4, 9, 11});
        Lines(P, {5, 4, 9, 11});
        break;
    case aiPaste: // clipboard
        P.setPen(kInk);
        P.setBrush(QColor(170, 120, 60));
        P.drawRect(2, 2, 11, 13);
        P.setBrush(QColor(200, 200, 200));
        P.drawRect(5, 1, 5, 3);
        Page(P, {6, 6, 8, 9});
        break;
    case aiNew: // blank page
        Page(P, {3, 1, 10, 14});
        break;
    case aiOpen: { // open folder
        P.setPen(kInk);
        P.setBrush(kFolder.darker(115));
        P.drawRect(1, 3, 12, 10);
        P.fillRect(2, 2, 4, 1, kFolder.darker(115));
        P.setBrush(kFolder);
        QPolygon Front;
        Front << QPoint(1, 13) << QPoint(4, 7) << QPoint(15, 7) << QPoint(12, 13);
        P.drawPolygon(Front);
        break;
    }
    case aiSave: // floppy disk
        P.setPen(kInk);
        P.setBrush(kBlue);
        P.drawRect(1, 1, 13, 13);
        P.fillRect(4, 2, 8, 5, kPaper);
        P.fillRect(4, 10, 8, 4, QColor(190, 190, 190));
        P.fillRect(9, 11, 2, 2, kInk);
        break;
    case aiTileHorizontally: // tiled one above the other
        // This outline covers rows 1 to 7 and the next starts at row 8, so the frames touch
        // without overlapping.
        Window(P, {1, 1, 13, 6});
        Window(P, {1, 8, 13, 6});
        break;
    case aiTileVertically: // tiled side by side
        Window(P, {1, 1, 6, 13});
        Window(P, {8, 1, 6, 13});
        break;
    case aiCascade: // cascaded
        // Back to front: each window paints over the one before.
        Window(P, {1, 1, 9, 8});
        Window(P, {3, 3, 9, 8});
        Window(P, {5, 5, 9, 8});
        break;
    default:
        break;
    }
}

QPixmap ImagePixmap(int Index) {
    QPixmap Pixmap(16, 16);
    Pixmap.fill(Qt::transparent);
    QPainter P(&Pixmap);
    // Only the scissors have slanted thin lines and rings at half-pixel positions; the others keep
    // hard pixel edges.
    P.setRenderHint(QPainter::Antialiasing, Index == aiCut);
    DrawImage(P, Index);
    return Pixmap;
}

QPixmap AppPixmap(int Size) {
    QPixmap Pixmap(Size, Size);
    Pixmap.fill(Qt::transparent);
    QPainter P(&Pixmap);
    P.setRenderHint(QPainter::Antialiasing);
    // Floating point matters: 16 / 48 in integers is 0. Pens scale too, so at size 16 the 6-unit
    // "V" stroke is 2 pixels wide.
    P.scale(Size / 48.0, Size / 48.0);
    // A shield with a "V".
    QPainterPath Shield;
    Shield.moveTo(6, 4);
    Shield.lineTo(42, 4);
    Shield.lineTo(42, 22);
    Shield.cubicTo(42, 34, 32, 41, 24, 45);
    Shield.cubicTo(16, 41, 6, 34, 6, 22);
    Shield.closeSubpath();
    P.setPen(QPen(QColor(90, 60, 10), 2.5));
    P.setBrush(QColor(150, 30, 30));
    P.drawPath(Shield);
    P.setPen(QPen(QColor(240, 200, 60), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.drawPolyline(QPolygonF({QPointF(14, 12), QPointF(24, 34), QPointF(34, 12)}));
    return Pixmap;
}

} // namespace

QIcon ImageListIcon(int Index) {
    // Keep these cases in step with DrawImage: an index listed only here would give a blank icon
    // that is not null.
    switch (Index) {
    case aiCut:
    case aiCopy:
    case aiPaste:
    case aiNew:
    case aiOpen:
    case aiSave:
    case aiTileHorizontally:
    case aiTileVertically:
    case aiCascade:
        return QIcon(ImagePixmap(Index));
    default:
        return {};
    }
}

QIcon ApplicationIcon() {
    QIcon Icon;
    for (int Size : {16, 32, 48})
        Icon.addPixmap(AppPixmap(Size));
    return Icon;
}

} // namespace varnholt
