#include "logo_image_provider.hpp"

#include <algorithm>

#include "window_icon.hpp"

namespace orvane::ui {

LogoImageProvider::LogoImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage LogoImageProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    bool ok = false;
    int edge = id.toInt(&ok);
    if (!ok || edge <= 0) edge = 24;
    if (requested_size.isValid() && requested_size.width() > 0) edge = requested_size.width();
    // A bound keeps a bad request from allocating a huge image.
    edge = std::clamp(edge, 1, 1024);
    QImage image = draw_window_icon(edge);
    if (size != nullptr) *size = image.size();
    return image;
}

}  // namespace orvane::ui
