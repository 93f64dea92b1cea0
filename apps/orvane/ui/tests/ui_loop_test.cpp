// The UI loop seam: posting from other threads, timers and the end of the loop on the real Qt
// loop and on the manual loop; the weak window handle on both kinds of window.
#include "orvane/ui/ui_loop.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "orvane/core/panic.hpp"
#include "orvane/ui/main_window.hpp"
#include "ui_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::ui {
namespace {

using namespace std::chrono_literals;
constexpr auto kLimit = 20s;

enum class LoopKind { qt, manual };

void PrintTo(LoopKind kind, std::ostream* out) { *out << (kind == LoopKind::qt ? "qt" : "manual"); }

std::string loop_name(const testing::TestParamInfo<LoopKind>& info) {
    return info.param == LoopKind::qt ? "Qt" : "Manual";
}

class UiLoopTest : public testing::TestWithParam<LoopKind> {
protected:
    void SetUp() override {
        if (GetParam() == LoopKind::qt) {
            loop = make_qt_ui_loop();
        } else {
            manual = std::make_shared<ManualUiLoop>();
            loop = manual;
        }
    }

    // Runs the loop until `done()` holds, with a generous real-time limit.
    bool pump_until(const std::function<bool()>& done) {
        if (manual) return manual->run_until(done, kLimit);
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.hasExpired(std::chrono::milliseconds(kLimit).count())) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }

    // Ends the loop as the program does: the Qt loop when exec() returns.
    void end_loop() {
        if (manual) {
            manual->end();
            return;
        }
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
    }

    std::shared_ptr<UiLoop> loop;
    std::shared_ptr<ManualUiLoop> manual;
};

INSTANTIATE_TEST_SUITE_P(Loops, UiLoopTest, testing::Values(LoopKind::qt, LoopKind::manual), loop_name);

// Work posted from several threads runs on the UI thread, each thread's work in its order.
TEST_P(UiLoopTest, WorkPostedFromOtherThreadsRunsOnTheUiThreadInOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> off_thread{0};
    std::atomic<int> ran{0};
    std::vector<orvane::test::BoundedThread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.push_back(orvane::test::BoundedThread([&, t] {
            for (int i = 0; i < kEach; ++i) {
                EXPECT_TRUE(loop->post([&, t, i] {
                    if (!loop->on_ui_thread()) ++off_thread;
                    seen[t].push_back(i);
                    ++ran;
                }));
            }
        }));
    }
    for (auto& poster : posters) poster.join();
    ASSERT_TRUE(pump_until([&] { return ran.load() == kThreads * kEach; }));
    EXPECT_EQ(off_thread.load(), 0);
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), static_cast<size_t>(kEach));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
    EXPECT_TRUE(loop->on_ui_thread());
    orvane::test::BoundedThread([&] { EXPECT_FALSE(loop->on_ui_thread()); }).join();
}

// A Panic in posted work ends that work only; the loop goes on.
TEST_P(UiLoopTest, PanicInPostedWorkEndsOnlyThatWork) {
    bool later = false;
    loop->post([] { panic("posted work failed"); });
    loop->post([&] { later = true; });
    EXPECT_TRUE(pump_until([&] { return later; }));
}

// Work posted once the loop has ended is dropped at once, with what it holds.
TEST_P(UiLoopTest, WorkPostedAfterTheLoopEndedIsDropped) {
    bool ran_before = false;
    loop->post([&] { ran_before = true; });
    ASSERT_TRUE(pump_until([&] { return ran_before; }));
    end_loop();

    auto held = std::make_shared<int>(7);
    bool ran = false;
    orvane::test::BoundedThread poster([&, copy = held] { EXPECT_FALSE(loop->post([&, copy] { ran = true; })); });
    poster.join();
    EXPECT_EQ(held.use_count(), 1);
    QCoreApplication::processEvents();
    if (manual) manual->run_pending();
    EXPECT_FALSE(ran);
}

// Work still queued when the loop ends is dropped then, with what it holds, and never runs, so
// a thread that waits for it learns that it was dropped. On the Qt loop the work is posted while
// the loop's last round of events runs, just before the end: Qt leaves such an event in its
// queue.
TEST_P(UiLoopTest, WorkStillQueuedWhenTheLoopEndsIsDroppedThen) {
    auto held = std::make_shared<int>(7);
    auto ran = std::make_shared<bool>(false);
    if (manual) {
        EXPECT_TRUE(loop->post([copy = held, ran] { *ran = true; }));
        manual->end();
    } else {
        loop->post([&] {
            EXPECT_TRUE(loop->post([copy = held, ran] { *ran = true; }));
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
    }
    EXPECT_EQ(held.use_count(), 1);
    QCoreApplication::processEvents();
    if (manual) manual->run_pending();
    EXPECT_FALSE(*ran);
}

TEST_P(UiLoopTest, RepeatingTimerTicksUntilStopped) {
    int ticks = 0;
    std::unique_ptr<UiTimer> timer = loop->start_repeating(10ms, [&] { ++ticks; });
    EXPECT_TRUE(timer->active());
    if (manual) {
        manual->advance(35ms);
        EXPECT_EQ(ticks, 3);
    } else {
        ASSERT_TRUE(pump_until([&] { return ticks >= 3; }));
    }
    timer->stop();
    EXPECT_FALSE(timer->active());
    const int stopped_at = ticks;
    // Proof that time went on: a later single-shot fires while the stopped timer stays quiet.
    bool later = false;
    auto marker = loop->start_single_shot(50ms, [&] { later = true; });
    if (manual) manual->advance(60ms);
    ASSERT_TRUE(pump_until([&] { return later; }));
    EXPECT_EQ(ticks, stopped_at);
}

TEST_P(UiLoopTest, SingleShotFiresOnceAndADestroyedOneNever) {
    int fired = 0;
    bool dropped_fired = false;
    auto once = loop->start_single_shot(10ms, [&] { ++fired; });
    auto dropped = loop->start_single_shot(10ms, [&] { dropped_fired = true; });
    dropped.reset();
    bool later = false;
    auto marker = loop->start_single_shot(60ms, [&] { later = true; });
    if (manual) manual->advance(100ms);
    ASSERT_TRUE(pump_until([&] { return later; }));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(once->active());
    EXPECT_FALSE(dropped_fired);
}

TEST(ManualUiLoop, TimersFireAtTheirDueTimeInOrder) {
    ManualUiLoop loop;
    const auto start = loop.now();
    std::vector<std::pair<std::string, std::chrono::milliseconds>> fired;
    auto record = [&](std::string name) {
        return [&, name] {
            fired.emplace_back(name, std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - start));
        };
    };
    auto toast = loop.start_single_shot(2000ms, record("toast"));
    auto tick = loop.start_repeating(900ms, record("tick"));
    auto same = loop.start_single_shot(1800ms, record("same"));
    // Work a timer posts runs before the next timer fires.
    auto poster = loop.start_single_shot(1000ms, [&] { loop.post(record("posted")); });

    loop.advance(1999ms);
    EXPECT_EQ(loop.now() - start, 1999ms);
    const std::vector<std::pair<std::string, std::chrono::milliseconds>> expected = {
        {"tick", 900ms}, {"posted", 1000ms}, {"tick", 1800ms}, {"same", 1800ms}};
    EXPECT_EQ(fired, expected);
    loop.advance(1ms);
    EXPECT_EQ(fired.back(), std::pair(std::string("toast"), 2000ms));
    EXPECT_EQ(loop.active_timers(), 1u);  // only the repeating one is left
}

TEST(ManualUiLoop, TickThatStopsItsOwnTimerAndHandlesThatOutliveTheLoop) {
    std::unique_ptr<UiTimer> survivor;
    {
        ManualUiLoop loop;
        int ticks = 0;
        std::unique_ptr<UiTimer> timer;
        timer = loop.start_repeating(100ms, [&] {
            if (++ticks == 2) timer->stop();
        });
        loop.advance(1000ms);
        EXPECT_EQ(ticks, 2);
        EXPECT_FALSE(timer->active());
        survivor = loop.start_single_shot(10ms, [] {});
    }
    EXPECT_FALSE(survivor->active());
    survivor->stop();
}

// Results of worker threads arrive while the loop waits in real time; the clock stays put
// unless the driver follows real time.
TEST(ManualUiLoop, RunUntilWaitsForWorkFromWorkers) {
    ManualUiLoop loop;
    const auto start = loop.now();
    int result = 0;
    orvane::test::BoundedThread worker([&] {
        std::this_thread::sleep_for(20ms);
        loop.post([&] { result = 42; });
    });
    EXPECT_TRUE(loop.run_until([&] { return result == 42; }, kLimit));
    worker.join();
    EXPECT_EQ(loop.now(), start);
    EXPECT_FALSE(loop.run_until([] { return false; }, 10ms));

    bool fired = false;
    auto timer = loop.start_single_shot(30ms, [&] { fired = true; });
    EXPECT_TRUE(loop.run_in_real_time_until([&] { return fired; }, kLimit));
    EXPECT_GE(loop.now() - start, 30ms);
}

class WeakWindowTest : public testing::TestWithParam<test::Backend> {};

INSTANTIATE_TEST_SUITE_P(Windows, WeakWindowTest, testing::Values(test::Backend::headless, test::Backend::qml),
                         test::backend_name);

// A closure holding the handle reaches the window on the UI thread only, and does nothing once
// the window is gone.
TEST_P(WeakWindowTest, UpgradesOnTheUiThreadWhileTheWindowLives) {
    ManualUiLoop loop;
    auto window = test::make_window(GetParam());
    ASSERT_NE(window, nullptr);
    const WeakWindow handle(window);
    EXPECT_EQ(handle.upgrade(), window);
    std::shared_ptr<MainWindow> from_worker = window;
    orvane::test::BoundedThread([&] { from_worker = handle.upgrade(); }).join();
    EXPECT_EQ(from_worker, nullptr);
    EXPECT_EQ(WeakWindow().upgrade(), nullptr);

    int applied = 0;
    auto result_closure = [&, handle] {
        if (auto w = handle.upgrade()) {
            w->set_history_notice_text("done");
            ++applied;
        }
    };
    orvane::test::BoundedThread([&] { loop.post(result_closure); }).join();
    loop.run_pending();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(window->get_history_notice_text(), "done");

    orvane::test::BoundedThread([&] { loop.post(result_closure); }).join();
    window.reset();
    loop.run_pending();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(handle.upgrade(), nullptr);
}

}  // namespace
}  // namespace orvane::ui
