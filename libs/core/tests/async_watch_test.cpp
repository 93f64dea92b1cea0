#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "async_test_support.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;
using test::kLimit;

TEST(AsyncWatch, LatestValueWinsAndSeveralSendsCountAsOneChange) {
    asio::io_context context;
    auto [sender, receiver] = make_watch<int>(0);
    EXPECT_FALSE(receiver.has_changed());  // the initial value counts as seen
    sender.send(1);
    sender.send(2);
    sender.send(3);
    EXPECT_TRUE(receiver.has_changed());
    EXPECT_TRUE(test::run_to_end(context, receiver.changed()));
    EXPECT_EQ(receiver.get(), 3);
    EXPECT_FALSE(receiver.has_changed());

    // Nothing new: a changed() now waits for the next send.
    test::Outcome<bool> next;
    test::start(context, receiver.changed(), next);
    test::run_until_idle(context);
    EXPECT_FALSE(next.done);
    sender.send_modify([](int& v) { v += 10; });
    test::run_all(context);
    ASSERT_TRUE(next.done);
    EXPECT_TRUE(*next.value);
    EXPECT_EQ(receiver.get(), 13);
}

TEST(AsyncWatch, CopiesOfAReceiverTrackWhatTheySawSeparately) {
    auto [sender, first] = make_watch<std::string>("a");
    WatchReceiver<std::string> second = first;
    sender.send("b");
    EXPECT_EQ(first.get_and_mark_seen(), "b");
    EXPECT_FALSE(first.has_changed());
    EXPECT_TRUE(second.has_changed());
    WatchReceiver<std::string> late = sender.subscribe();
    EXPECT_FALSE(late.has_changed());
    EXPECT_EQ(late.get(), "b");
}

// A receiver on its own io_context thread follows a sender on another thread until it has
// seen the last value. It may skip values (latest wins) but never misses the last change.
TEST(AsyncWatch, ChangesReachAReceiverOnAnotherThread) {
    constexpr int kLast = 2000;
    auto watch = make_watch<int>(0);
    IoThread thread("orvane-test-watch");
    auto follower = spawn_joinable_task(
        thread.executor(),
        [](WatchReceiver<int> rx) -> asio::awaitable<int> {
            int changes = 0;
            int previous = 0;
            while (co_await rx.changed()) {
                ++changes;
                const int value = rx.get();
                if (value < previous) co_return -1;  // values never go back
                previous = value;
                if (value == kLast) break;
            }
            co_return changes;
        }(watch.receiver),
        "follow");
    for (int i = 1; i <= kLast; ++i) watch.sender.send(i);

    auto outcome = follower.wait_for(kLimit);
    ASSERT_TRUE(outcome.has_value()) << "the receiver never saw the last value";
    ASSERT_TRUE(outcome->has_value());
    EXPECT_GE(**outcome, 1);
    EXPECT_LE(**outcome, kLast);
}

TEST(AsyncWatch, DroppingTheSenderWakesReceiversWithTheEnd) {
    asio::io_context context;
    auto watch = make_watch<int>(0);
    std::optional<WatchSender<int>> sender(std::move(watch.sender));
    WatchReceiver<int> other = sender->subscribe();

    test::Outcome<bool> waiting;
    test::start(context, watch.receiver.changed(), waiting);
    test::run_until_idle(context);
    ASSERT_FALSE(waiting.done);

    other = sender->subscribe();
    sender->send(5);  // `other` has not seen this one yet
    orvane::test::BoundedThread([&] { sender.reset(); }).join();
    test::run_all(context);
    ASSERT_TRUE(waiting.done);
    EXPECT_TRUE(*waiting.value);  // the change came before the end
    EXPECT_FALSE(test::run_to_end(context, watch.receiver.changed()));
    EXPECT_TRUE(watch.receiver.is_closed());

    // An unseen change is reported before the end.
    EXPECT_TRUE(other.changed_for(kLimit).has_value());
    EXPECT_EQ(other.get(), 5);
    EXPECT_EQ(other.changed_for(kLimit).error().kind, WatchError::Kind::Closed);
}

TEST(AsyncWatch, BlockingWaitSeesChangesFromAnotherThreadOrTimesOut) {
    auto [sender, receiver] = make_watch<int>(0);
    EXPECT_EQ(receiver.changed_for(std::chrono::milliseconds(20)).error().kind, WatchError::Kind::TimedOut);
    orvane::test::BoundedThread writer([&sender] { sender.send(8); });
    EXPECT_TRUE(receiver.changed_for(kLimit).has_value());
    writer.join();
    EXPECT_EQ(receiver.get(), 8);
}

}  // namespace
}  // namespace orvane
