#include <thread>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gtest/gtest.h>

#include "async_test_support.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/async_mutex.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using test::kLimit;

struct Counter {
    int value = 0;
    int inside = 0;  // holders at this moment; more than one means exclusion failed
    int overlaps = 0;
};

constexpr int kRounds = 300;

// Holds the lock across a suspension, so another coroutine on the same thread gets the
// chance to run while the lock is held.
asio::awaitable<void> bump(std::shared_ptr<AsyncMutex<Counter>> mutex) {
    for (int i = 0; i < kRounds; ++i) {
        auto guard = co_await mutex->lock();
        if (!guard) panic("lock cancelled");
        Counter& c = **guard;
        if (++c.inside != 1) ++c.overlaps;
        const int seen = c.value;
        co_await test::yield_once();
        c.value = seen + 1;
        --c.inside;
    }
}

TEST(AsyncMutex, ExcludesCoroutinesOnTwoThreadsAndAPlainThread) {
    auto mutex = std::make_shared<AsyncMutex<Counter>>();
    IoThread one("orvane-test-mutex1");
    IoThread two("orvane-test-mutex2");
    std::vector<TaskHandle<void>> tasks;
    for (int i = 0; i < 3; ++i) {
        tasks.push_back(spawn_joinable_task(one.executor(), bump(mutex), "bump1"));
        tasks.push_back(spawn_joinable_task(two.executor(), bump(mutex), "bump2"));
    }
    orvane::test::BoundedThread plain([mutex] {
        for (int i = 0; i < kRounds; ++i) {
            auto guard = mutex->lock_blocking();
            if (++guard->inside != 1) ++guard->overlaps;
            const int seen = guard->value;
            std::this_thread::yield();
            guard->value = seen + 1;
            --guard->inside;
        }
    });
    for (auto& task : tasks) {
        auto outcome = task.wait_for(kLimit);
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->has_value()) << outcome->error().display();
    }
    plain.join();
    auto guard = mutex->lock_blocking();
    EXPECT_EQ(guard->overlaps, 0);
    EXPECT_EQ(guard->value, 7 * kRounds);
}

TEST(AsyncMutex, ServesWaitersInArrivalOrder) {
    asio::io_context context;
    auto mutex = std::make_shared<AsyncMutex<std::vector<int>>>();
    auto held = mutex->try_lock();
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(mutex->try_lock().has_value());

    constexpr int kWaiters = 5;
    test::Outcome<void> done[kWaiters];
    for (int i = 0; i < kWaiters; ++i) {
        test::start(
            context,
            [](std::shared_ptr<AsyncMutex<std::vector<int>>> m, int id) -> asio::awaitable<void> {
                auto guard = co_await m->lock();
                if (guard) (*guard)->push_back(id);
            }(mutex, i),
            done[i]);
        test::run_until_idle(context);  // each is parked before the next arrives
    }
    // A blocking locker arriving after them is served after them, whenever it arrives.
    orvane::test::BoundedThread plain([mutex, id = kWaiters] { mutex->lock_blocking()->push_back(id); });

    (*held)->push_back(-1);
    held->unlock();
    test::run_all(context);
    plain.join();
    auto guard = mutex->lock_blocking();
    ASSERT_GE(guard->size(), 1u + kWaiters);
    std::vector<int> coroutine_order(guard->begin(), guard->begin() + 1 + kWaiters);
    EXPECT_EQ(coroutine_order, (std::vector<int>{-1, 0, 1, 2, 3, 4}));
    EXPECT_EQ(guard->size(), 2u + kWaiters);
}

TEST(AsyncMutex, CancelledLockLeavesTheMutexFree) {
    asio::io_context context;
    AsyncMutex<> mutex;
    auto held = mutex.try_lock();
    ASSERT_TRUE(held.has_value());
    auto race = test::run_to_end(context, mutex.lock() || test::sleep_for(std::chrono::milliseconds(1)));
    EXPECT_EQ(race.index(), 1u);
    held->unlock();
    // No ghost owner: the cancelled waiter was passed by.
    EXPECT_TRUE(mutex.try_lock().has_value());

    // Free when the race starts: the lock may win; if it loses it gives the lock back.
    {
        auto again = test::run_to_end(context, mutex.lock() || mutex.lock());
        const auto& winner = again.index() == 0 ? std::get<0>(again) : std::get<1>(again);
        EXPECT_TRUE(winner.has_value());
        EXPECT_FALSE(mutex.try_lock().has_value());  // held by the winner's guard only
    }
    EXPECT_TRUE(mutex.try_lock().has_value());
}

// The lock is handed to a coroutine whose io_context is destroyed before it can run: the
// hand-over must pass to the next waiter instead of leaving the mutex locked for ever.
TEST(AsyncMutex, HandOverToADestroyedContextPassesOn) {
    AsyncMutex<int> mutex(0);
    auto held = mutex.try_lock();
    ASSERT_TRUE(held.has_value());
    asio::io_context survivor;
    test::Outcome<bool> survivor_locked;
    {
        asio::io_context doomed;
        test::Outcome<bool> doomed_locked;
        auto take = [](AsyncMutex<int>& m) -> asio::awaitable<bool> {
            auto guard = co_await m.lock();
            co_return guard.has_value();
        };
        test::start(doomed, take(mutex), doomed_locked);
        test::run_until_idle(doomed);
        test::start(survivor, take(mutex), survivor_locked);
        test::run_until_idle(survivor);
        held->unlock();  // hands the lock to the doomed waiter, first in line
    }
    test::run_all(survivor);
    ASSERT_TRUE(survivor_locked.done);
    EXPECT_TRUE(*survivor_locked.value);
    EXPECT_TRUE(mutex.try_lock().has_value());
}

}  // namespace
}  // namespace orvane
