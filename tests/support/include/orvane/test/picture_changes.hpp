// Where two pictures of the same size differ outside a box that may change: the number of such
// pixels and the box around them. For the tests that hold a window's drawing to its areas (Qt
// test programs only: this header needs QtGui).
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace orvane::test {

struct PictureChanges {
    int count = 0;
    QRect around;
};

// The pixels of `a` and `b` outside `kept` whose channels differ by more than `tolerance` (0:
// any difference counts; a hardware rasteriser shades a few edge pixels by a step or two from
// one frame to the next).
inline PictureChanges changes_outside(const QImage& a, const QImage& b, const QRect& kept, int tolerance = 0) {
    const auto apart = [](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                         std::abs(qAlpha(p) - qAlpha(q))});
    };
    PictureChanges found;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            if (kept.contains(x, y) || apart(a.pixel(x, y), b.pixel(x, y)) <= tolerance) continue;
            ++found.count;
            found.around |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The whole pixels a box in item coordinates touches.
inline QRect pixels_of(const QRectF& box) {
    const int left = static_cast<int>(std::floor(box.left()));
    const int top = static_cast<int>(std::floor(box.top()));
    return QRect(QPoint(left, top),
                 QPoint(static_cast<int>(std::ceil(box.right())) - 1, static_cast<int>(std::ceil(box.bottom())) - 1));
}

inline std::string text_of(const QRect& r) {
    std::ostringstream out;
    out << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
    return out.str();
}

}  // namespace orvane::test
