// The UI event loop as the application sees it: posting work to the UI thread from any thread,
// UI timers, and the weak handle through which closures reach the main window.
//
// Two loops share one interface: the Qt loop of the program (make_qt_ui_loop) and ManualUiLoop
// for tests and the development tool, which runs posted work when asked and fires timers by a
// clock that the driver moves.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace orvane::ui {

class MainWindow;

// A running UI timer. Destroying the handle stops the timer; its function never runs after
// that. UI thread only.
class UiTimer {
public:
    virtual ~UiTimer() = default;
    virtual void stop() = 0;
    // False once stopped, and for a single-shot timer once it has fired.
    virtual bool active() const = 0;
};

class UiLoop {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~UiLoop() = default;

    // Queues `work` to run on the UI thread after the work queued before it. Any thread. Work
    // posted once the loop has ended (or before there is one) is dropped at once with everything
    // it holds, and false is returned; callers ignore that. Work still queued when the loop ends
    // is dropped then, never run. A Panic in the work is logged and ends that work only.
    virtual bool post(std::function<void()> work) = 0;

    // UI thread only. `tick` runs every `interval` until the handle is stopped or destroyed; a
    // Panic in it is logged and the timer goes on.
    virtual std::unique_ptr<UiTimer> start_repeating(std::chrono::milliseconds interval,
                                                     std::function<void()> tick) = 0;
    // UI thread only. `fire` runs once after `delay`, unless the handle is stopped or destroyed
    // first.
    virtual std::unique_ptr<UiTimer> start_single_shot(std::chrono::milliseconds delay,
                                                       std::function<void()> fire) = 0;

    // The loop's clock: the steady clock for the Qt loop, the driven clock for a manual loop.
    // Code that measures UI time (a toast shown for 2 s) reads this.
    virtual Clock::time_point now() const = 0;

    // Whether the calling thread is the loop's UI thread.
    virtual bool on_ui_thread() const = 0;
};

// The Qt loop over the QCoreApplication: posting is QMetaObject::invokeMethod(qApp, work,
// Qt::QueuedConnection); timers are QTimers. Create it on the UI thread once the application
// object exists. Its loop ends when the application is about to quit or is destroyed; destroying
// the loop object only stops it accepting work.
std::shared_ptr<UiLoop> make_qt_ui_loop();

// A loop for tests and the development tool. The thread that creates it is its UI thread.
// Nothing runs until the driver asks: run_pending() runs posted work; advance() moves the clock
// and fires the timers due, in order of their due time; run_until() waits (in real time) for
// posted work such as the results of worker threads.
class ManualUiLoop final : public UiLoop {
public:
    ManualUiLoop();
    ~ManualUiLoop() override;

    bool post(std::function<void()> work) override;
    std::unique_ptr<UiTimer> start_repeating(std::chrono::milliseconds interval, std::function<void()> tick) override;
    std::unique_ptr<UiTimer> start_single_shot(std::chrono::milliseconds delay, std::function<void()> fire) override;
    Clock::time_point now() const override;
    bool on_ui_thread() const override;

    // Runs posted work until none is left, including work posted meanwhile. The number run.
    std::size_t run_pending();
    // Moves the clock forward by `step`, firing every timer due on the way at its own due time
    // (the clock reads that time while it runs) and running posted work after each.
    void advance(std::chrono::milliseconds step);
    // Runs posted work as it arrives until `done()` holds, for at most `limit` of real time;
    // the clock stays put. True when `done()` held.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // The same, but the clock follows real time, so timers fire as they would in the program
    // (the development tool's scenarios).
    bool run_in_real_time_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // Ends the loop: queued work is dropped and later posts are refused.
    void end();

    std::size_t pending() const;
    std::size_t active_timers() const;

private:
    class Timer;
    struct TimerEntry {
        std::uint64_t id;
        std::chrono::milliseconds interval;  // zero: single shot
        std::shared_ptr<std::function<void()>> run;
    };

    std::function<void()> take_one();
    bool fire_next_due(Clock::time_point until);
    void cancel_timer(std::uint64_t id);
    bool timer_active(std::uint64_t id) const;
    bool run_for(const std::function<bool()>& done, std::chrono::milliseconds limit, bool follow_real_time);

    const std::thread::id ui_thread_;
    // Timer handles reach the loop through this, so a handle that outlives the loop is inert.
    std::shared_ptr<ManualUiLoop*> self_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    bool ended_ = false;
    Clock::time_point now_{};
    // Due time and id order: the earliest first, equal times in the order they were set.
    std::multimap<std::pair<Clock::time_point, std::uint64_t>, TimerEntry> timers_;
    std::uint64_t next_timer_id_ = 1;
};

namespace detail {
struct WindowLiveness;
}

// A weak reference to the main window that remembers the thread which made it, the UI thread.
// upgrade() yields the window only on that thread and only while the window exists (for the
// real window: while its QML root object exists, watched through a QPointer). Copyable; may be
// held and copied on any thread.
class WeakWindow {
public:
    WeakWindow() = default;
    // Call on the UI thread.
    explicit WeakWindow(const std::shared_ptr<MainWindow>& window);

    // The window, or null off the UI thread or once the window is gone.
    std::shared_ptr<MainWindow> upgrade() const;
    std::thread::id ui_thread() const { return ui_thread_; }

private:
    std::weak_ptr<MainWindow> window_;
    std::shared_ptr<const detail::WindowLiveness> liveness_;  // null for the headless window
    std::thread::id ui_thread_;
};

}  // namespace orvane::ui
