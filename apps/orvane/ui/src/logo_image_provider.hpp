// The product logo for the UI ("image://orvane-logo/<size>"): the window icon's artwork drawn
// at the asked size, so the rail and the sign-in card show exactly the window's icon.
#pragma once

#include <QQuickImageProvider>

namespace orvane::ui {

inline constexpr char kLogoProviderName[] = "orvane-logo";

class LogoImageProvider final : public QQuickImageProvider {
public:
    LogoImageProvider();
    // `id` is the edge length in pixels; a requested size wins over it. Anything unreadable
    // gives the 24 px logo.
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

}  // namespace orvane::ui
