#include "orvane/ui/shown_window.hpp"

#include <atomic>
#include <memory>

#include <QBuffer>
#include <QImage>
#include <QQuickWindow>

#include "ui_tree.hpp"
#include "window_access.hpp"

namespace orvane::ui {

std::optional<ShownWindow> read_shown_window(const MainWindow& window) {
    auto* quick_window = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(window));
    if (quick_window == nullptr) return std::nullopt;
    return ShownWindow{tree::visible_texts(*quick_window).dump(2) + "\n",
                       tree::accessibility_tree(*quick_window).dump(2) + "\n",
                       tree::drawn_shapes(*quick_window).dump(2) + "\n",
                       tree::keyboard_focus(*quick_window).dump(2) + "\n"};
}

std::optional<std::string> window_picture_png(const MainWindow& window) {
    auto* quick_window = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(window));
    if (quick_window == nullptr) return std::nullopt;
    // A closed window has lost its platform window. Grabbing it would make a new one and have
    // the render thread read the frame back through the swap chain the close released; the
    // threaded render loop does not check that and crashes.
    if (quick_window->handle() == nullptr || !quick_window->isVisible()) return std::nullopt;
    const QImage picture = quick_window->grabWindow();
    if (picture.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return std::nullopt;
    return bytes.toStdString();
}

std::function<bool()> request_fresh_frame(const MainWindow& window) {
    auto* quick_window = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(window));
    if (quick_window == nullptr) return [] { return true; };
    // The render loop may swap on its own thread: the swap is told to the window's own thread,
    // where the flag is set and read. A slot run on the render thread would read what the UI
    // thread wrote into it (its captures) with only the toolkit's internal ordering between.
    auto drawn = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        quick_window, &QQuickWindow::frameSwapped, quick_window, [drawn] { drawn->store(true); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    quick_window->update();
    return [drawn] { return drawn->load(); };
}

}  // namespace orvane::ui
