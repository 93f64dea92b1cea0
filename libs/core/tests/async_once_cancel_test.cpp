/*
 * Checks two one-shot signals, OnceCell and the CancelSender and CancelReceiver pair, through
 * their blocking waits and their coroutine waits. Copies observe the same state, so a test can
 * hand copies to other threads or coroutines and fire the original. Tests with a local io_context
 * drive it by hand: park the waiter, fire the event, run the context again, then read the outcome.
 * A wait that times out or is cancelled must leave the signal itself unfired.
 */
#include <memory>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gtest/gtest.h>

#include "async_test_support.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/cancel.hpp"
#include "orvane/core/once_cell.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using test::kLimit;

TEST(AsyncOnceCell, IsSetOnlyOnce) {
    OnceCell<std::string> cell;
    EXPECT_FALSE(cell.is_set());
    EXPECT_EQ(cell.get(), std::nullopt);
    EXPECT_TRUE(cell.set("first"));
    // A second set reports false and leaves the stored value alone, which is why the copy below
    // still reads "first".
    EXPECT_FALSE(cell.set("second"));
    OnceCell<std::string> copy = cell;
    EXPECT_EQ(copy.get(), "first");
    EXPECT_EQ(cell.wait_for(std::chrono::milliseconds(0)), "first");
}

// Waiters on two io_context threads and one plain thread are all woken by one set.
TEST(AsyncOnceCell, SetWakesEveryWaiterOnEveryThread) {
    OnceCell<int> cell;
    IoThread one("orvane-test-once1");
    IoThread two("orvane-test-once2");
    // The -1 marks a wait that ended without a value, so it cannot be mistaken for the 11 set
    // below.
    auto wait = [](OnceCell<int> c) -> asio::awaitable<int> { co_return (co_await c.wait()).value_or(-1); };
    auto a = spawn_joinable_task(one.executor(), wait(cell), "wait1");
    auto b = spawn_joinable_task(two.executor(), wait(cell), "wait2");
    std::optional<int> blocking;
    orvane::test::BoundedThread plain([&] { blocking = cell.wait_for(kLimit); });

    // Nothing makes sure the waiters are parked by now, so a waiter may arrive before or after the
    // set; both orders must yield 11.
    EXPECT_TRUE(cell.set(11));
    // The join must come before the read of blocking, which the other thread writes through a
    // reference.
    plain.join();
    EXPECT_EQ(blocking, 11);
    for (auto* task : {&a, &b}) {
        auto outcome = task->wait_for(kLimit);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->value(), 11);
    }
}

TEST(AsyncOnceCell, WaitsTimeOutAndCancelWithoutAValue) {
    asio::io_context context;
    OnceCell<int> cell;
    EXPECT_EQ(cell.wait_for(std::chrono::milliseconds(20)), std::nullopt);
    // The || operator cancels the loser once one side finishes. The cell is never set, so the
    // sleep wins with index 1.
    auto race = test::run_to_end(context, cell.wait() || test::sleep_for(std::chrono::milliseconds(1)));
    EXPECT_EQ(race.index(), 1u);
    EXPECT_FALSE(cell.is_set());
}

TEST(AsyncCancel, CancelReachesEveryReceiverCopy) {
    CancelSender sender;
    CancelReceiver a = sender.receiver();
    CancelReceiver b = a;
    EXPECT_FALSE(a.is_cancelled());
    EXPECT_FALSE(sender.is_cancelled());
    sender.cancel();
    sender.cancel();  // idempotent
    EXPECT_TRUE(a.is_cancelled());
    EXPECT_TRUE(b.is_cancelled());
    EXPECT_TRUE(sender.is_cancelled());
    EXPECT_TRUE(b.wait_for(std::chrono::milliseconds(0)));
}

// The coroutine waits on its own io_context; the sender is destroyed on another thread.
TEST(AsyncCancel, DroppingTheSenderWakesAWaitingCoroutine) {
    asio::io_context context;
    auto sender = std::make_unique<CancelSender>();
    CancelReceiver receiver = sender->receiver();
    test::Outcome<bool> waiting;
    test::start(context, receiver.cancelled(), waiting);
    test::run_until_idle(context);
    ASSERT_FALSE(waiting.done);

    // Joining the temporary thread at once means the sender is gone before the context runs again.
    orvane::test::BoundedThread([&] { sender.reset(); }).join();
    test::run_all(context);
    ASSERT_TRUE(waiting.done);
    EXPECT_TRUE(*waiting.value);
    EXPECT_TRUE(receiver.is_cancelled());
}

TEST(AsyncCancel, MovingASenderKeepsOneLiveSignal) {
    CancelSender first;
    CancelReceiver first_rx = first.receiver();
    CancelSender moved = std::move(first);
    { auto gone = std::move(first); }  // an empty sender cancels nothing
    EXPECT_FALSE(first_rx.is_cancelled());

    CancelSender second;
    CancelReceiver second_rx = second.receiver();
    second = std::move(moved);  // the signal `second` held is dropped, so cancelled
    EXPECT_TRUE(second_rx.is_cancelled());
    // The signal of first has travelled through moved into second, so first_rx stays live here and
    // fires when second is cancelled below.
    EXPECT_FALSE(first_rx.is_cancelled());
    second.cancel();
    EXPECT_TRUE(first_rx.is_cancelled());
}

TEST(AsyncCancel, BlockingWaitSeesACancelFromAnotherThreadOrTimesOut) {
    CancelSender sender;
    CancelReceiver receiver = sender.receiver();
    // A timeout returns false without using up the receiver: the same one sees the real cancel
    // afterwards.
    EXPECT_FALSE(receiver.wait_for(std::chrono::milliseconds(20)));
    orvane::test::BoundedThread canceller([&] { sender.cancel(); });
    EXPECT_TRUE(receiver.wait_for(kLimit));
    canceller.join();
}

TEST(AsyncCancel, WaitCancelledThroughAsioReportsFalse) {
    asio::io_context context;
    CancelSender sender;
    asio::cancellation_signal signal;
    std::optional<bool> result;
    // The slot bound to the completion handler is what carries signal.emit into the waiting
    // coroutine.
    asio::co_spawn(context, sender.receiver().cancelled(),
                   asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr e, bool cancelled) {
                       EXPECT_FALSE(e);
                       result = cancelled;
                   }));
    test::run_until_idle(context);
    ASSERT_FALSE(result.has_value());
    // Emitted while no thread is running the context, so it cannot race with the coroutine; the
    // next run delivers it.
    signal.emit(asio::cancellation_type::terminal);
    test::run_all(context);
    // An optional tells the two cases apart: empty means the handler never ran, false means the
    // wait ended without a cancel from the sender.
    EXPECT_EQ(result, false);
    EXPECT_FALSE(sender.is_cancelled());
}

}  // namespace
}  // namespace orvane
