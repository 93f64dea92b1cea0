// Drop shadows for the software renderer: a blurred rounded rectangle in the shadow colour,
// rendered once per (radius, blur, colour) as a nine-patch that a BorderImage stretches over
// any size. Image ids are "RADIUS/BLUR/AARRGGBB" (hex colour without '#').
#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace orvane::ui {

// The nine-patch of one shadow. `margin` is how far the blur reaches outside the shape and
// `border` the nine-patch border on every side; the image is 2 × border + 1 pixels square, the
// shape spans it less `margin` on every side.
struct ShadowPatch {
    QImage image;
    int margin = 0;
    int border = 0;
};

// The blur is a Gaussian of sigma = blur / 2, reaching 3 sigma. Radius and blur are clamped to
// [0, 64]; a fully transparent colour gives an empty image.
ShadowPatch render_shadow_patch(double radius, double blur, const QColor& color);

class ShadowImageProvider final : public QQuickImageProvider {
public:
    ShadowImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

// The provider's name in image:// URLs.
inline constexpr char kShadowProviderName[] = "orvane-shadow";

// Adds what every engine that loads the UI needs besides the module: the image providers.
void install_ui_engine_extras(QQmlEngine& engine);

}  // namespace orvane::ui
