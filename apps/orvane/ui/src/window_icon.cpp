#include "window_icon.hpp"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

namespace orvane::ui {
namespace {

// The logo's artwork, 1024 units square on a transparent canvas, painted in document order:
// the dark tile, the transcript bubble (its tail down-left) with two text lines, the translated
// voice's accent bubble (its tail down-right) outlined beneath its fill, and four sound bars.
// The bubbles are written as path data so that their tails are drawn exactly as designed.
constexpr const char* kLogoSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">
<defs>
<linearGradient id="tile" gradientUnits="userSpaceOnUse" x1="0" y1="100" x2="0" y2="924">
<stop offset="0" stop-color="#262626"/>
<stop offset="1" stop-color="#111111"/>
</linearGradient>
</defs>
<rect x="100" y="100" width="824" height="824" rx="185" ry="185" fill="url(#tile)"/>
<path fill="#FAFAFA" d="M300 280H600A90 90 0 0 1 690 370V520A90 90 0 0 1 600 610H400L292 694L312 610H300A90 90 0 0 1 210 520V370A90 90 0 0 1 300 280Z"/>
<rect x="286" y="366" width="300" height="42" rx="21" ry="21" fill="#111111"/>
<rect x="286" y="444" width="84" height="42" rx="21" ry="21" fill="#111111"/>
<path fill="none" stroke="#1B1B1B" stroke-width="30" stroke-linejoin="round" d="M490 470H724A90 90 0 0 1 814 560V670A90 90 0 0 1 724 760H712L738 846L626 760H490A90 90 0 0 1 400 670V560A90 90 0 0 1 490 470Z"/>
<path fill="#2F6FEB" d="M490 470H724A90 90 0 0 1 814 560V670A90 90 0 0 1 724 760H712L738 846L626 760H490A90 90 0 0 1 400 670V560A90 90 0 0 1 490 470Z"/>
<rect x="500" y="580" width="36" height="70" rx="18" ry="18" fill="#FFFFFF"/>
<rect x="566" y="540" width="36" height="150" rx="18" ry="18" fill="#FFFFFF"/>
<rect x="632" y="560" width="36" height="110" rx="18" ry="18" fill="#FFFFFF"/>
<rect x="698" y="585" width="36" height="60" rx="18" ry="18" fill="#FFFFFF"/>
</svg>
)svg";

}  // namespace

QImage draw_window_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A renderer per drawing: the image provider draws on its own thread, and the document is small.
    QSvgRenderer renderer{QByteArray(kLogoSvg)};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

QIcon orvane_window_icon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(draw_window_icon(size)));
    return icon;
}

}  // namespace orvane::ui
