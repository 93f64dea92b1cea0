/*
 * Draws a shadow by rasterizing a rounded square into a coverage mask, blurring the mask in two
 * one-dimensional passes and tinting the result with the shadow colour. The image provider turns
 * an id into arguments for render_shadow_patch and hands back the image alone, without margin or
 * border. The engine setup at the end registers this provider together with the logo provider.
 */
#include "shadow_image_provider.hpp"

#include "logo_image_provider.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QStringList>

namespace orvane::ui {
namespace {

// Bounds the patch size: with radius and blur both 64, sigma is 32, margin 96 and border 256, so
// the image is 513 pixels square.
constexpr double kLimit = 64.0;

// Needs sigma above zero, since it divides by it; render_shadow_patch skips the blur otherwise.
std::vector<float> gaussian_kernel(double sigma, int reach) {
    std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        const double w = std::exp(-(i * i) / (2.0 * sigma * sigma));
        kernel[static_cast<size_t>(i + reach)] = static_cast<float>(w);
        sum += w;
    }
    // With weights that add up to 1, a pixel whose whole neighbourhood is covered keeps full
    // coverage.
    for (auto& w : kernel) w = static_cast<float>(w / sum);
    return kernel;
}

// One blur pass along rows (step 1) or columns (step = side) of a square coverage map.
std::vector<float> blur_pass(const std::vector<float>& in, int side, const std::vector<float>& kernel, bool rows) {
    const int reach = static_cast<int>(kernel.size() / 2);
    std::vector<float> out(in.size(), 0.0F);
    for (int a = 0; a < side; ++a) {
        for (int b = 0; b < side; ++b) {
            float acc = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int c = b + k;
                // Samples beyond the map count as uncovered, which matches the empty space around
                // the shape.
                if (c < 0 || c >= side) continue;
                const size_t at = rows ? static_cast<size_t>(a * side + c) : static_cast<size_t>(c * side + a);
                acc += in[at] * kernel[static_cast<size_t>(k + reach)];
            }
            out[rows ? static_cast<size_t>(a * side + b) : static_cast<size_t>(b * side + a)] = acc;
        }
    }
    return out;
}

}  // namespace

ShadowPatch render_shadow_patch(double radius, double blur, const QColor& color) {
    radius = std::clamp(radius, 0.0, kLimit);
    blur = std::clamp(blur, 0.0, kLimit);
    const double sigma = blur / 2.0;
    const int margin = sigma > 0 ? static_cast<int>(std::ceil(3.0 * sigma)) : 0;
    const int corner = static_cast<int>(std::ceil(radius));
    // Columns and rows further than `margin` from every corner are all alike after the blur,
    // so the middle pixel of a shape 2 × margin + 1 longer than its corners stretches exactly.
    const int border = 2 * margin + corner;
    // Radius 8 and blur 10 give sigma 5, margin 15, corner 8, border 38 and side 77; the shape
    // inside is 47 wide, two corners of 8 plus 31.
    const int side = 2 * border + 1;

    ShadowPatch patch;
    patch.margin = margin;
    patch.border = border;
    patch.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    patch.image.fill(Qt::transparent);
    // Margin and border are already set here, so an invisible shadow still has the right geometry.
    if (color.alpha() == 0) return patch;

    QImage mask(side, side, QImage::Format_Alpha8);
    // A new QImage holds uninitialised memory, and antialiased edges blend with what is there.
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's pixels are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(margin, margin, side - 2 * margin, side - 2 * margin), radius, radius);
        painter.fillPath(shape, QColor(0, 0, 0, 255));
    }
    std::vector<float> coverage(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < side; ++x) coverage[static_cast<size_t>(y * side + x)] = line[x] / 255.0F;
    }
    if (margin > 0) {
        const auto kernel = gaussian_kernel(sigma, margin);
        // A Gaussian splits into a row and a column pass: at a reach of 15 that is 62 samples a
        // pixel instead of 961.
        coverage = blur_pass(blur_pass(coverage, side, kernel, true), side, kernel, false);
    }
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(patch.image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double a = std::clamp(coverage[static_cast<size_t>(y * side + x)], 0.0F, 1.0F) * color.alphaF();
            // The format is premultiplied, so each channel is scaled by the alpha: red 200 at a =
            // 0.5 is stored as 100, with alpha 128.
            const auto channel = [a](int c) { return static_cast<int>(std::lround(c * a)); };
            line[x] = qRgba(channel(color.red()), channel(color.green()), channel(color.blue()),
                            static_cast<int>(std::lround(255 * a)));
        }
    }
    return patch;
}

ShadowImageProvider::ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const QStringList parts = id.split(QLatin1Char('/'));
    bool radius_ok = false;
    bool blur_ok = false;
    // value() yields an empty string for a missing part, which fails to parse instead of reading
    // out of range.
    const double radius = parts.value(0).toDouble(&radius_ok);
    const double blur = parts.value(1).toDouble(&blur_ok);
    const QColor color = QColor::fromString(QLatin1Char('#') + parts.value(2));
    QImage image;
    if (parts.size() == 3 && radius_ok && blur_ok && color.isValid()) {
        image = render_shadow_patch(radius, blur, color).image;
    } else {
        // A null image would make Qt Quick report a failed load; a malformed id gives one
        // transparent pixel instead.
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size != nullptr) *size = image.size();
    return image;
}

void install_ui_engine_extras(QQmlEngine& engine) {
    // The engine takes ownership of the providers it is given.
    engine.addImageProvider(QString::fromLatin1(kShadowProviderName), new ShadowImageProvider());
    engine.addImageProvider(QString::fromLatin1(kLogoProviderName), new LogoImageProvider());
}

}  // namespace orvane::ui
