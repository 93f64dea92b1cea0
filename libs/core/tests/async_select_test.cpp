#include <array>
#include <random>
#include <thread>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gtest/gtest.h>

#include "async_test_support.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/cancel.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/once_cell.hpp"
#include "orvane/core/select.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using test::kLimit;

// Three sources of different kinds that stay ready all the time: a channel refilled after
// every take, a cancelled signal and a filled once cell. Over 3000 rounds each must win at
// least 20% (1/3 expected; with the fixed seed the outcome is fixed, and the bound sits far
// outside what a uniform pick produces).
TEST(AsyncSelect, PicksAmongReadySourcesUniformly) {
    asio::io_context context;
    Channel<int> channel(1);
    ASSERT_TRUE(channel.try_send(0).has_value());
    CancelSender cancel;
    cancel.cancel();
    CancelReceiver cancelled = cancel.receiver();
    OnceCell<int> cell;
    cell.set(9);

    constexpr int kRounds = 3000;
    auto counts = test::run_to_end(
        context, [](Channel<int> ch, CancelReceiver c, OnceCell<int> o) -> asio::awaitable<std::array<int, 3>> {
            std::mt19937 rng(20240611);
            std::array<int, 3> picked{};
            for (int round = 0; round < kRounds; ++round) {
                auto result = co_await select(rng, ch, c, o);
                if (!result) co_return picked;
                ++picked[result->index()];
                if (result->index() == 0) {
                    if (!ch.try_send(round).has_value()) co_return picked;
                }
            }
            co_return picked;
        }(channel, cancelled, cell));

    EXPECT_EQ(counts[0] + counts[1] + counts[2], kRounds);
    for (int i = 0; i < 3; ++i) EXPECT_GE(counts[i], kRounds / 5) << "source " << i;
}

TEST(AsyncSelect, BiasedSelectTakesTheFirstReadySource) {
    asio::io_context context;
    Channel<int> a(2);
    Channel<int> b(2);
    ASSERT_TRUE(b.try_send(20).has_value());
    ASSERT_TRUE(a.try_send(10).has_value());
    auto first = test::run_to_end(context, select_biased(a, b));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->index(), 0u);
    EXPECT_EQ(std::get<0>(*first), 10);
    auto second = test::run_to_end(context, select_biased(a, b));
    EXPECT_EQ(second->index(), 1u);
    EXPECT_EQ(std::get<1>(*second), 20);
}

// With two ready channels, select takes from one only; the other keeps its value.
TEST(AsyncSelect, NeverTakesFromSourcesItDidNotPick) {
    asio::io_context context;
    Channel<int> a(1);
    Channel<int> b(1);
    std::mt19937 rng(7);
    std::array<int, 2> wins{};
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(a.try_send(round).has_value());
        ASSERT_TRUE(b.try_send(-round).has_value());
        auto result = test::run_to_end(context, select(rng, a, b));
        ASSERT_TRUE(result.has_value());
        ++wins[result->index()];
        if (result->index() == 0) {
            EXPECT_EQ(std::get<0>(*result), round);
            EXPECT_EQ(b.try_receive().value(), -round);
        } else {
            EXPECT_EQ(std::get<1>(*result), -round);
            EXPECT_EQ(a.try_receive().value(), round);
        }
    }
    EXPECT_GT(wins[0], 0);
    EXPECT_GT(wins[1], 0);
}

// A select parked on channels a and b is woken by a send to a; a send to b lands before it
// runs. When it picks b, the wake-up it received from a is handed to the plain receiver of
// a that waits behind it; without that, the receiver would wait forever while a holds a value.
TEST(AsyncSelect, HandsOnAWakeUpItDidNotUse) {
    std::mt19937 rng(99);
    int picked_b = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        asio::io_context context;
        Channel<int> a(1);
        Channel<int> b(1);
        test::Outcome<std::optional<SelectResult<Channel<int>, Channel<int>>>> selected;
        test::Outcome<std::optional<int>> received;
        test::start(context, select(rng, a, b), selected);
        test::run_until_idle(context);
        test::start(context, a.receive(), received);
        test::run_until_idle(context);
        ASSERT_FALSE(selected.done);
        ASSERT_FALSE(received.done);

        ASSERT_TRUE(a.try_send(1).has_value());  // wakes the select, first in line on a
        ASSERT_TRUE(b.try_send(2).has_value());  // the select is already woken: no one else to wake
        test::run_until_idle(context);
        ASSERT_TRUE(selected.done);
        ASSERT_TRUE(selected.value->has_value());
        if ((*selected.value)->index() == 1) {
            ++picked_b;
            EXPECT_EQ(std::get<1>(**selected.value), 2);
            ASSERT_TRUE(received.done) << "the value of a was stranded";
            EXPECT_EQ(*received.value, 1);
        } else {
            EXPECT_EQ(std::get<0>(**selected.value), 1);
            EXPECT_FALSE(received.done);
            EXPECT_EQ(b.try_receive().value(), 2);
            a.close();  // lets the plain receiver finish
            test::run_all(context);
            EXPECT_EQ(*received.value, std::nullopt);
        }
    }
    EXPECT_GT(picked_b, 0) << "the seed never exercised the hand-on";
}

// Each kind of source wakes a parked select, from another thread, and yields its item.
TEST(AsyncSelect, WakesOnEveryKindOfSource) {
    enum class Fire { ChannelValue, ChannelClose, WatchChange, WatchClose, Cancel, CellSet };
    struct Case {
        const char* name;
        Fire fire;
        std::size_t index;
    };
    const Case cases[] = {
        {"channel value", Fire::ChannelValue, 0}, {"channel close", Fire::ChannelClose, 0},
        {"watch change", Fire::WatchChange, 1},   {"watch close", Fire::WatchClose, 1},
        {"cancel", Fire::Cancel, 2},              {"cell set", Fire::CellSet, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asio::io_context context;
        Channel<int> channel(1);
        auto watch = make_watch<int>(0);
        std::optional<WatchSender<int>> watch_sender(std::move(watch.sender));
        CancelSender cancel;
        CancelReceiver cancel_rx = cancel.receiver();
        OnceCell<std::string> cell;

        using Result = SelectResult<Channel<int>, WatchReceiver<int>, CancelReceiver, OnceCell<std::string>>;
        test::Outcome<std::optional<Result>> selected;
        test::start(context, select(channel, watch.receiver, cancel_rx, cell), selected);
        test::run_until_idle(context);
        ASSERT_FALSE(selected.done);

        orvane::test::BoundedThread([&] {
            switch (c.fire) {
                case Fire::ChannelValue: (void)channel.try_send(5); break;
                case Fire::ChannelClose: channel.close(); break;
                case Fire::WatchChange: watch_sender->send(6); break;
                case Fire::WatchClose: watch_sender.reset(); break;
                case Fire::Cancel: cancel.cancel(); break;
                case Fire::CellSet: cell.set("seven"); break;
            }
        }).join();
        test::run_all(context);
        ASSERT_TRUE(selected.done);
        ASSERT_TRUE(selected.value->has_value());
        const Result& result = **selected.value;
        ASSERT_EQ(result.index(), c.index);
        switch (c.fire) {
            case Fire::ChannelValue: EXPECT_EQ(std::get<0>(result), 5); break;
            case Fire::ChannelClose: EXPECT_EQ(std::get<0>(result), std::nullopt); break;
            case Fire::WatchChange:
                EXPECT_TRUE(std::get<1>(result));
                EXPECT_EQ(watch.receiver.get(), 6);
                EXPECT_FALSE(watch.receiver.has_changed());  // the change was marked seen
                break;
            case Fire::WatchClose: EXPECT_FALSE(std::get<1>(result)); break;
            case Fire::Cancel: break;
            case Fire::CellSet: EXPECT_EQ(std::get<3>(result), "seven"); break;
        }
    }
}

TEST(AsyncSelect, CancelledSelectTakesNothing) {
    asio::io_context context;
    Channel<int> a(1);
    Channel<int> b(1);
    auto race = test::run_to_end(context, select(a, b) || test::sleep_for(std::chrono::milliseconds(1)));
    EXPECT_EQ(race.index(), 1u);
    ASSERT_TRUE(a.try_send(1).has_value());
    EXPECT_EQ(a.try_receive().value(), 1);

    // Both ready when the race starts: the select may win, but if it loses it took nothing.
    ASSERT_TRUE(a.try_send(2).has_value());
    auto again = test::run_to_end(context, select(a, b) || a.receive());
    if (again.index() == 0) {
        EXPECT_EQ(std::get<0>(*std::get<0>(again)), 2);
    } else {
        EXPECT_EQ(std::get<1>(again), 2);
    }
    EXPECT_EQ(a.try_receive().error().kind, RecvError::Kind::Empty);
}

TEST(AsyncSelect, BlockingSelectWaitsForASourceOrItsTimeLimit) {
    Channel<int> channel(1);
    CancelSender cancel;
    CancelReceiver cancel_rx = cancel.receiver();
    EXPECT_FALSE(select_for(std::chrono::milliseconds(20), channel, cancel_rx).has_value());

    orvane::test::BoundedThread sender([&] { EXPECT_TRUE(channel.send_for(3, kLimit).has_value()); });
    auto result = select_for(kLimit, channel, cancel_rx);
    sender.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->index(), 0u);
    EXPECT_EQ(std::get<0>(*result), 3);
}

}  // namespace
}  // namespace orvane
