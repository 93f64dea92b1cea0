#include "window_icon.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvane::ui {
namespace {

// A rounded rectangle with a pointed tail from its bottom edge to `tip`; the tail starts
// between `from_x` and `to_x` on the bottom edge.
QPainterPath bubble(QRectF box, double radius, double from_x, double to_x, QPointF tip) {
    QPainterPath body;
    body.addRoundedRect(box, radius, radius);
    QPainterPath tail;
    tail.moveTo(from_x, box.bottom() - 1);
    tail.lineTo(tip);
    tail.lineTo(to_x, box.bottom() - 1);
    tail.closeSubpath();
    return body.united(tail);
}

void bar(QPainter& painter, double x, double y, double width, double height, const QColor& color) {
    const double radius = width < height ? width / 2 : height / 2;
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(x, y, width, height), radius, radius);
}

}  // namespace

QImage draw_window_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 1024.0, size / 1024.0);
    painter.setPen(Qt::NoPen);

    QLinearGradient fill(0, 100, 0, 924);
    fill.setColorAt(0, QColor(0x26, 0x26, 0x26));
    fill.setColorAt(1, QColor(0x11, 0x11, 0x11));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(100, 100, 824, 824), 185, 185);

    // The transcript: a light bubble with two text bars, its tail at the lower left.
    painter.setBrush(QColor(0xFA, 0xFA, 0xFA));
    painter.drawPath(bubble(QRectF(210, 280, 480, 330), 90, 260, 360, QPointF(292, 694)));
    bar(painter, 286, 366, 300, 42, QColor(0x11, 0x11, 0x11));
    bar(painter, 286, 444, 84, 42, QColor(0x11, 0x11, 0x11));

    // The translated voice: an accent bubble outlined beneath its fill, its tail at the lower
    // right, with a four-bar level meter centred around y 615.
    const QPainterPath voice = bubble(QRectF(400, 470, 414, 290), 90, 660, 760, QPointF(738, 846));
    QPen outline(QColor(0x1B, 0x1B, 0x1B), 30);
    outline.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(voice, outline);
    painter.fillPath(voice, QColor(0x2F, 0x6F, 0xEB));
    const double xs[] = {500, 566, 632, 698};
    const double heights[] = {70, 150, 110, 60};
    for (int i = 0; i < 4; ++i) bar(painter, xs[i], 615 - heights[i] / 2, 36, heights[i], Qt::white);
    painter.end();
    return image;
}

QIcon orvane_window_icon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(draw_window_icon(size)));
    return icon;
}

}  // namespace orvane::ui
