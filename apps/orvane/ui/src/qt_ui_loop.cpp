// The program's UI loop over Qt, and the weak window handle.
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "orvane/core/thread.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "window_access.hpp"

namespace orvane::ui {

namespace detail {
struct WindowLiveness {
    QPointer<QObject> root;
};
}  // namespace detail

namespace {

// Whether the application's loop still takes work. Posting and closing both hold the mutex,
// so no closure enters the queue after the loop has ended.
struct Gate {
    std::mutex mutex;
    bool open = true;

    void close() {
        std::lock_guard lock(mutex);
        open = false;
    }
};

// Held while a closure is posted, and taken once by the closure before it reads anything it
// holds. Qt's event queue already orders the closure after its post, but through a lock of Qt's
// own that ThreadSanitizer cannot see; this one shows it the same order.
std::mutex& handoff_mutex() {
    static std::mutex mutex;
    return mutex;
}

class QtUiTimer final : public UiTimer {
public:
    QtUiTimer(std::chrono::milliseconds interval, bool single_shot, std::function<void()> run) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(single_shot);
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [run = std::move(run)] { run_catching_panic(run); });
        timer_.start();
    }

    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class QtUiLoop final : public UiLoop {
public:
    QtUiLoop() : ui_thread_(std::this_thread::get_id()), gate_(std::make_shared<Gate>()) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            gate_->open = false;
            return;
        }
        auto gate = gate_;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [gate] { gate->close(); });
        QObject::connect(app, &QObject::destroyed, [gate] { gate->close(); });
    }

    ~QtUiLoop() override { gate_->close(); }

    bool post(std::function<void()> work) override {
        {
            std::lock_guard lock(gate_->mutex);
            QCoreApplication* app = QCoreApplication::instance();
            if (gate_->open && app != nullptr) {
                std::lock_guard handoff(handoff_mutex());
                QMetaObject::invokeMethod(
                    app,
                    [work = std::move(work)] {
                        { std::lock_guard ordered(handoff_mutex()); }
                        run_catching_panic(work);
                    },
                    Qt::QueuedConnection);
                return true;
            }
        }
        work = nullptr;
        return false;
    }

    std::unique_ptr<UiTimer> start_repeating(std::chrono::milliseconds interval, std::function<void()> tick) override {
        return std::make_unique<QtUiTimer>(std::max(interval, std::chrono::milliseconds(1)), false, std::move(tick));
    }

    std::unique_ptr<UiTimer> start_single_shot(std::chrono::milliseconds delay, std::function<void()> fire) override {
        return std::make_unique<QtUiTimer>(std::max(delay, std::chrono::milliseconds(0)), true, std::move(fire));
    }

    Clock::time_point now() const override { return Clock::now(); }
    bool on_ui_thread() const override { return std::this_thread::get_id() == ui_thread_; }

private:
    const std::thread::id ui_thread_;
    std::shared_ptr<Gate> gate_;
};

}  // namespace

std::shared_ptr<UiLoop> make_qt_ui_loop() { return std::make_shared<QtUiLoop>(); }

WeakWindow::WeakWindow(const std::shared_ptr<MainWindow>& window)
    : window_(window), ui_thread_(std::this_thread::get_id()) {
    if (window && !window->is_headless()) {
        liveness_ = std::make_shared<detail::WindowLiveness>(detail::WindowLiveness{WindowAccess::ui_root(*window)});
    }
}

std::shared_ptr<MainWindow> WeakWindow::upgrade() const {
    if (std::this_thread::get_id() != ui_thread_) return nullptr;
    auto window = window_.lock();
    if (!window) return nullptr;
    if (liveness_ && liveness_->root.isNull()) return nullptr;
    return window;
}

}  // namespace orvane::ui
