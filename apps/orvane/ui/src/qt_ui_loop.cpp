// The program's UI loop over Qt, and the weak window handle.
#include <cstdint>
#include <functional>
#include <map>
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

// Held while a closure's event is posted, and taken once by the event before it reads what it
// captured. Qt's event queue already orders the event after its post, but through a lock of Qt's
// own that ThreadSanitizer cannot see; this one shows it the same order (the gate's mutex comes
// only after the capture has been read).
std::mutex& handoff_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Whether the application's loop still takes work, and the work posted that has not run yet.
// Posting and closing both hold the mutex, so no closure enters the queue after the loop has
// ended. Qt's queue carries only the number of each closure: the closure itself waits here, taken
// out (under the mutex, which also shows ThreadSanitizer that the post came first) by the event
// that runs it. Qt leaves the events still queued when its loop ends where they are, never run
// and not destroyed until the application object is; the closures behind them are dropped here
// at once instead, so whoever waits on one sees it dropped.
struct Gate {
    std::mutex mutex;
    bool open = true;
    std::uint64_t next = 0;
    std::map<std::uint64_t, std::function<void()>> queued;

    // Takes no more work; with `drop_queued` (the loop ends) the work still queued is dropped
    // too, outside the lock: what it holds may post or end other things.
    void close(bool drop_queued) {
        std::map<std::uint64_t, std::function<void()>> dropped;
        std::lock_guard lock(mutex);
        open = false;
        if (drop_queued) dropped.swap(queued);
    }

    std::function<void()> take(std::uint64_t number) {
        std::lock_guard lock(mutex);
        const auto it = queued.find(number);
        if (it == queued.end()) return nullptr;
        std::function<void()> work = std::move(it->second);
        queued.erase(it);
        return work;
    }
};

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
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [gate] { gate->close(true); });
        QObject::connect(app, &QObject::destroyed, [gate] { gate->close(true); });
    }

    // The work already queued still runs while the application's loop does.
    ~QtUiLoop() override { gate_->close(false); }

    bool post(std::function<void()> work) override {
        {
            std::lock_guard lock(gate_->mutex);
            QCoreApplication* app = QCoreApplication::instance();
            if (gate_->open && app != nullptr) {
                const std::uint64_t number = gate_->next++;
                gate_->queued.emplace(number, std::move(work));
                std::lock_guard handoff(handoff_mutex());
                QMetaObject::invokeMethod(
                    app,
                    [gate = gate_, number] {
                        { std::lock_guard ordered(handoff_mutex()); }
                        if (const std::function<void()> taken = gate->take(number)) run_catching_panic(taken);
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
