/*
 * Tests the channel's promises: bounded capacity, close and drain, time limits, order per
 * producer, and no value lost when a waiting coroutine is cancelled or destroyed. Many tests first
 * run an io_context until it is idle, so that a coroutine is known to be parked in the channel,
 * then act on the channel and run the context again to see the result. Refused sends are checked
 * for the value they hand back as well as for the reason.
 */
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <thread>
#include <variant>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gtest/gtest.h>

#include "async_test_support.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using test::kLimit;

TEST(AsyncChannel, HoldsExactlyItsCapacity) {
    for (const std::size_t capacity : {1u, 2u, 7u}) {
        SCOPED_TRACE(capacity);
        Channel<int> channel(capacity);
        for (std::size_t i = 0; i < capacity; ++i) {
            EXPECT_TRUE(channel.try_send(static_cast<int>(i)).has_value());
        }
        EXPECT_EQ(channel.size(), capacity);

        auto refused = channel.try_send(100);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().reason, TrySend::Full);
        EXPECT_EQ(refused.error().value, 100);  // handed back, not lost
        EXPECT_EQ(try_send_outcome(refused), TrySend::Full);

        // One receive makes room for exactly one more value.
        EXPECT_EQ(channel.try_receive().value(), 0);
        EXPECT_TRUE(channel.try_send(101).has_value());
        // The one freed place is taken again, so the channel is full once more.
        EXPECT_EQ(channel.try_send(102).error().reason, TrySend::Full);
    }
}

// A channel that could hold nothing is refused when it is constructed.
TEST(AsyncChannel, ZeroCapacityPanics) { EXPECT_THROW(Channel<int>(0), Panic); }

// The loop queues 100000 values with no receiver running, so a hidden bound below that would show
// as a failed send.
TEST(AsyncChannel, UnboundedChannelNeverReportsFull) {
    auto channel = Channel<int>::unbounded();
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(channel.try_send(i).has_value());
    EXPECT_EQ(channel.size(), 100000u);
    EXPECT_EQ(channel.try_receive().value(), 0);
}

TEST(AsyncChannel, ClosedChannelRefusesSendsAndDrainsQueuedValues) {
    asio::io_context context;
    // Two of the four places stay free, so the refusals below can only come from the close and not
    // from a full queue.
    Channel<std::string> channel(4);
    ASSERT_TRUE(channel.try_send("a").has_value());
    ASSERT_TRUE(channel.try_send("b").has_value());
    channel.close();
    EXPECT_TRUE(channel.is_closed());

    auto refused = channel.try_send("c");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, TrySend::Closed);
    EXPECT_EQ(refused.error().value, "c");

    auto sent = test::run_to_end(context, channel.send("d"));
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error().reason, SendError<std::string>::Reason::Closed);
    EXPECT_EQ(sent.error().value, "d");

    // The two queued values come out in order through different receive calls. Once the queue is
    // empty, the coroutine form reports the close as nullopt and the others as an error of kind
    // Closed.
    EXPECT_EQ(test::run_to_end(context, channel.receive()), std::optional<std::string>("a"));
    EXPECT_EQ(channel.receive_for(kLimit).value(), "b");
    EXPECT_EQ(test::run_to_end(context, channel.receive()), std::nullopt);
    EXPECT_EQ(channel.receive_for(kLimit).error().kind, RecvError::Kind::Closed);
    EXPECT_EQ(channel.try_receive().error().kind, RecvError::Kind::Closed);
}

TEST(AsyncChannel, CloseWakesWaitingReceiversAndSenders) {
    asio::io_context context;
    Channel<int> empty(1);
    // Filled below, so that sends to it have to wait, just as receives on the empty channel do.
    Channel<int> full(1);
    ASSERT_TRUE(full.try_send(1).has_value());

    test::Outcome<std::optional<int>> received[2];
    test::Outcome<std::expected<void, SendError<int>>> sent[2];
    for (auto& r : received) test::start(context, empty.receive(), r);
    for (int i = 0; i < 2; ++i) test::start(context, full.send(10 + i), sent[i]);
    // Parks all four coroutines; without this the close might come before they wait, and no
    // wake-up would be tested.
    test::run_until_idle(context);
    for (auto& r : received) ASSERT_FALSE(r.done);
    for (auto& s : sent) ASSERT_FALSE(s.done);

    // Closing from another thread checks that the wake-up crosses threads to the context that runs
    // the waiters.
    orvane::test::BoundedThread([&] {
        empty.close();
        full.close();
    }).join();
    test::run_all(context);

    for (auto& r : received) {
        ASSERT_TRUE(r.done);
        EXPECT_EQ(*r.value, std::nullopt);
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sent[i].done);
        ASSERT_FALSE(sent[i].value->has_value());
        EXPECT_EQ(sent[i].value->error().reason, SendError<int>::Reason::Closed);
        // Each waiting sender gets its own value back, 10 or 11.
        EXPECT_EQ(sent[i].value->error().value, 10 + i);
    }
    // What was queued before the close is still delivered.
    EXPECT_EQ(full.try_receive().value(), 1);
    EXPECT_EQ(full.try_receive().error().kind, RecvError::Kind::Closed);
}

TEST(AsyncChannel, BlockingCallsGiveUpAtTheirTimeLimit) {
    Channel<int> channel(1);
    EXPECT_EQ(channel.receive_for(std::chrono::milliseconds(20)).error().kind, RecvError::Kind::TimedOut);
    ASSERT_TRUE(channel.try_send(1).has_value());
    // The channel is full and nobody receives, so this send can only end at its limit.
    auto refused = channel.send_for(2, std::chrono::milliseconds(20));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, SendError<int>::Reason::TimedOut);
    EXPECT_EQ(refused.error().value, 2);
}

TEST(AsyncChannel, BlockingReceiverIsWokenBySendFromAnotherThread) {
    Channel<int> channel(1);
    orvane::test::BoundedThread sender([&] { EXPECT_TRUE(channel.send_for(42, kLimit).has_value()); });
    // "For ever" must not overflow into a deadline in the past.
    EXPECT_EQ(channel.receive_for(std::chrono::steady_clock::duration::max()).value(), 42);
    sender.join();
}

// Producers on several threads, half of them coroutines on their own io_contexts and half
// plain threads, feed one consumer through a small channel, so sends wait for room often.
// Each producer sends a rising sequence; the consumer must see every sequence whole, in
// order, without gaps or repeats.
struct ManyProducersCase {
    const char* name;
    // Kept below the number of values sent, so that producers run into a full channel.
    std::size_t capacity;
    // Chooses whether the consumer is a coroutine on an IoThread or a plain thread with blocking
    // calls.
    bool coroutine_consumer;
};

void PrintTo(const ManyProducersCase& c, std::ostream* os) { *os << c.name; }

class AsyncChannelManyProducers : public ::testing::TestWithParam<ManyProducersCase> {};

// With four producers this makes 20000 values per case.
constexpr std::uint64_t kPerProducer = 5000;

asio::awaitable<void> produce_async(ChannelSender<std::uint64_t> sender, std::uint64_t producer) {
    for (std::uint64_t seq = 0; seq < kPerProducer; ++seq) {
        // The producer's number sits in the upper 32 bits and the sequence in the lower: producer
        // 1 with sequence 5 sends 0x100000005. The consumer splits them again below.
        auto sent = co_await sender.send((producer << 32) | seq);
        // A panic is used because the gtest ASSERT macros contain a plain return, which a
        // coroutine does not allow.
        if (!sent) panic("producer send failed: " + sent.error().display());
    }
}

// The loop ends when receive() yields nullopt, after the channel is closed and drained.
asio::awaitable<std::vector<std::uint64_t>> consume_async(ChannelReceiver<std::uint64_t> receiver) {
    std::vector<std::uint64_t> seen;
    while (auto value = co_await receiver.receive()) seen.push_back(*value);
    co_return seen;
}

TEST_P(AsyncChannelManyProducers, DeliversEveryValueOnceAndInOrderPerProducer) {
    const auto& param = GetParam();
    auto [sender, receiver] = make_channel<std::uint64_t>(param.capacity);

    IoThread consumer_thread("orvane-test-consumer");
    std::optional<TaskHandle<std::vector<std::uint64_t>>> consumer_task;
    // Declared before the thread that fills it, so it is destroyed after that thread object.
    std::vector<std::uint64_t> blocking_seen;
    orvane::test::BoundedThread blocking_consumer;
    if (param.coroutine_consumer) {
        consumer_task = spawn_joinable_task(consumer_thread.executor(), consume_async(std::move(receiver)), "consume");
    } else {
        blocking_consumer = orvane::test::BoundedThread([&blocking_seen, rx = std::move(receiver)] {
            for (;;) {
                // kLimit applies to each wait. A stalled producer shows as TimedOut, which fails
                // the expectation for Closed below.
                auto value = rx.receive_for(kLimit);
                if (!value) {
                    EXPECT_EQ(value.error().kind, RecvError::Kind::Closed);
                    return;
                }
                blocking_seen.push_back(*value);
            }
        });
    }

    constexpr std::uint64_t kAsyncProducers = 2;
    constexpr std::uint64_t kThreadProducers = 2;
    std::vector<std::unique_ptr<IoThread>> producer_threads;
    for (std::uint64_t p = 0; p < kAsyncProducers; ++p) {
        producer_threads.push_back(std::make_unique<IoThread>("orvane-test-prod" + std::to_string(p)));
        // The coroutine gets its own copy of the sender, which keeps the channel open until it
        // finishes.
        spawn_task(producer_threads.back()->executor(), produce_async(sender, p), "produce");
    }
    std::vector<orvane::test::BoundedThread> plain_producers;
    // Numbering goes on from the coroutine producers, giving 2 and 3, so no two producers share a
    // sequence.
    for (std::uint64_t p = kAsyncProducers; p < kAsyncProducers + kThreadProducers; ++p) {
        // tx is copied here, before the test drops its own sender, so the channel cannot close
        // before this thread has sent everything.
        plain_producers.push_back(orvane::test::BoundedThread([tx = sender, p]() mutable {
            for (std::uint64_t seq = 0; seq < kPerProducer; ++seq) {
                ASSERT_TRUE(tx.send_for((p << 32) | seq, kLimit).has_value());
            }
        }));
    }
    // The channel closes when the last producer lets go of its sender.
    { auto drop = std::move(sender); }

    std::vector<std::uint64_t> seen;
    if (param.coroutine_consumer) {
        // The outer result tells whether the task ended in time, the inner one whether it ended
        // without an error.
        auto outcome = consumer_task->wait_for(kLimit);
        ASSERT_TRUE(outcome.has_value()) << "consumer did not finish";
        ASSERT_TRUE(outcome->has_value()) << outcome->error().display();
        seen = **outcome;
    } else {
        // The join comes before the read, so the vector needs no lock.
        blocking_consumer.join();
        seen = blocking_seen;
    }
    for (auto& t : plain_producers) t.join();

    // Holds the sequence expected next from each producer; a new entry starts at 0, which is also
    // the first number sent.
    std::map<std::uint64_t, std::uint64_t> next_seq;
    for (const std::uint64_t value : seen) {
        const std::uint64_t producer = value >> 32;
        const std::uint64_t seq = value & 0xffffffffu;
        // Values from different producers may mix freely, but within one producer 0, 1, 3 fails at
        // the 3 because 2 is expected.
        ASSERT_EQ(seq, next_seq[producer]) << "producer " << producer;
        ++next_seq[producer];
    }
    // A producer whose values were all lost has no entry here, and the loop below would not notice
    // it.
    ASSERT_EQ(next_seq.size(), kAsyncProducers + kThreadProducers);
    for (const auto& [producer, count] : next_seq) EXPECT_EQ(count, kPerProducer) << "producer " << producer;
}

// The case names become part of the test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AsyncChannelManyProducers,
                         ::testing::Values(ManyProducersCase{"capacity1_coroutine", 1, true},
                                           ManyProducersCase{"capacity8_coroutine", 8, true},
                                           ManyProducersCase{"capacity3_blocking", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A variant holding a vector made g++ 12 warn (as an error) inside the receive coroutine;
// this instantiation keeps that from coming back.
struct Block {
    std::vector<std::int16_t> samples;
    std::uint32_t rate = 0;
    std::uint64_t sequence = 0;
};
struct End {
    std::uint64_t sequence = 0;
};

asio::awaitable<std::size_t> count_samples(ChannelReceiver<std::variant<Block, End>> receiver) {
    std::size_t samples = 0;
    while (auto message = co_await receiver.receive()) {
        // An End message adds nothing and does not stop the loop; only the closing of the channel
        // does.
        if (const auto* block = std::get_if<Block>(&*message)) samples += block->samples.size();
    }
    co_return samples;
}

TEST(AsyncChannel, CarriesVariantMessagesHoldingVectors) {
    asio::io_context context;
    auto [sender, receiver] = make_channel<std::variant<Block, End>>(4);
    ASSERT_TRUE(sender.try_send(Block{std::vector<std::int16_t>(3), 48000, 1}).has_value());
    // Placed between the two blocks, so the total of 5 (3 + 2) is reached only if receiving goes
    // on after it.
    ASSERT_TRUE(sender.try_send(End{1}).has_value());
    ASSERT_TRUE(sender.try_send(Block{std::vector<std::int16_t>(2), 48000, 2}).has_value());
    { auto drop = std::move(sender); }
    EXPECT_EQ(test::run_to_end(context, count_samples(std::move(receiver))), 5u);
}

TEST(AsyncChannel, ReceiveCancelledByATimerLosesNothing) {
    asio::io_context context;
    Channel<int> channel(2);
    // The channel is a parameter and not a capture: parameters live in the coroutine frame, while
    // the lambda object is a temporary.
    auto race = test::run_to_end(context, [](Channel<int> ch) -> asio::awaitable<std::size_t> {
        auto r = co_await (ch.receive() || test::sleep_for(std::chrono::milliseconds(1)));
        co_return r.index();
    }(channel));
    // Index 1 is the timer: nothing was sent, so the receive cannot win.
    EXPECT_EQ(race, 1u);

    // A value sent after the cancel goes to the next receiver, not to the cancelled one.
    ASSERT_TRUE(channel.try_send(7).has_value());
    EXPECT_EQ(channel.try_receive().value(), 7);
}

// Both receives are woken by the sends before either runs; the loser is cancelled after its
// wake-up and must leave its value in its channel.
TEST(AsyncChannel, WokenReceiveThatLosesARaceKeepsItsValue) {
    struct Case {
        const char* name;
        bool send_a_first;
    };
    // Both orders of sending are tried, so the result does not hang on which receive is woken
    // first.
    for (const Case c : {Case{"a first", true}, Case{"b first", false}}) {
        SCOPED_TRACE(c.name);
        asio::io_context context;
        Channel<int> a(1);
        Channel<int> b(1);
        test::Outcome<std::variant<std::optional<int>, std::optional<int>>> race;
        test::start(context, a.receive() || b.receive(), race);
        test::run_until_idle(context);
        ASSERT_FALSE(race.done);

        if (c.send_a_first) {
            ASSERT_TRUE(a.try_send(1).has_value());
            ASSERT_TRUE(b.try_send(2).has_value());
        } else {
            ASSERT_TRUE(b.try_send(2).has_value());
            ASSERT_TRUE(a.try_send(1).has_value());
        }
        // Until now neither coroutine has run since its wake-up, so both values are ready when the
        // race is decided.
        test::run_all(context);
        ASSERT_TRUE(race.done);

        const auto& result = *race.value;
        // Either side may win. What counts is that the winner gets its own channel's value and the
        // other value can still be received.
        if (result.index() == 0) {
            EXPECT_EQ(std::get<0>(result), 1);
            EXPECT_EQ(b.try_receive().value(), 2);
        } else {
            EXPECT_EQ(std::get<1>(result), 2);
            EXPECT_EQ(a.try_receive().value(), 1);
        }
    }
}

// Both values are queued before the race starts, so the loser is cancelled before it runs.
TEST(AsyncChannel, ReadyValuesInRacedChannelsAreNeverLost) {
    asio::io_context context;
    Channel<int> a(1);
    Channel<int> b(1);
    int received = 0;
    int left_over = 0;
    for (int round = 0; round < 200; ++round) {
        // Each channel has one place, so a value stranded in an earlier round would make this send
        // fail as Full.
        ASSERT_TRUE(a.try_send(round).has_value());
        ASSERT_TRUE(b.try_send(round).has_value());
        auto result = test::run_to_end(context, a.receive() || b.receive());
        ++received;
        // The loser's value must still be there, and must be the one from this round.
        auto& loser = result.index() == 0 ? b : a;
        ASSERT_EQ(loser.try_receive().value(), round) << "round " << round;
        ++left_over;
    }
    // Of the two values sent in each of 200 rounds, one was received by the race and one was left
    // over.
    EXPECT_EQ(received + left_over, 400);
}

TEST(AsyncChannel, ReceiveCancelledThroughItsSlotLeavesTheChannelUsable) {
    asio::io_context context;
    Channel<int> channel(1);
    asio::cancellation_signal signal;
    // The outer optional tells whether the handler ran, the inner one holds what the receive
    // returned.
    std::optional<std::optional<int>> result;
    asio::co_spawn(context, channel.receive(),
                   asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr e, std::optional<int> v) {
                       EXPECT_FALSE(e);
                       result = v;
                   }));
    test::run_until_idle(context);
    // The receive must still be parked, or the signal would have nothing to cancel.
    ASSERT_FALSE(result.has_value());

    signal.emit(asio::cancellation_type::terminal);
    test::run_all(context);
    ASSERT_TRUE(result.has_value());
    // A cancelled receive completes with nullopt and no exception, just like one on a closed
    // channel, so is_closed() is checked as well.
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_FALSE(channel.is_closed());

    ASSERT_TRUE(channel.try_send(5).has_value());
    EXPECT_EQ(channel.try_receive().value(), 5);
}

TEST(AsyncChannel, SendCancelledWhileWaitingForRoomQueuesNothing) {
    asio::io_context context;
    Channel<int> channel(1);
    ASSERT_TRUE(channel.try_send(1).has_value());
    // The only place is taken and nobody receives, so the timer wins and the waiting send is
    // cancelled.
    auto race = test::run_to_end(context, channel.send(2) || test::sleep_for(std::chrono::milliseconds(1)));
    EXPECT_EQ(race.index(), 1u);
    EXPECT_EQ(channel.size(), 1u);
    EXPECT_EQ(channel.try_receive().value(), 1);
    // Had the cancelled send left its value behind, 2 would come out here once there was room.
    EXPECT_EQ(channel.try_receive().error().kind, RecvError::Kind::Empty);
}

TEST(AsyncChannel, DroppingEverySenderClosesAfterTheQueueDrains) {
    auto [sender, receiver] = make_channel<int>(4);
    // A second sender on the same channel; the channel must stay open until both are gone.
    auto copy = sender;
    ASSERT_TRUE(sender.try_send(1).has_value());
    ASSERT_TRUE(copy.try_send(2).has_value());
    { auto drop = std::move(sender); }
    EXPECT_FALSE(receiver.is_closed());  // a copy still lives
    { auto drop = std::move(copy); }
    // Both senders are gone by now, yet the queued values are delivered before the close is
    // reported.
    EXPECT_EQ(receiver.receive_for(kLimit).value(), 1);
    EXPECT_EQ(receiver.receive_for(kLimit).value(), 2);
    EXPECT_EQ(receiver.receive_for(kLimit).error().kind, RecvError::Kind::Closed);
}

TEST(AsyncChannel, DroppingTheReceiverRefusesSendsAndWakesWaitingSenders) {
    asio::io_context context;
    // Kept as one object, so that the receiver can be moved out and dropped on its own later.
    auto ends = make_channel<int>(1);
    ChannelSender<int> sender = ends.sender;
    ASSERT_TRUE(sender.try_send(1).has_value());
    test::Outcome<std::expected<void, SendError<int>>> waiting;
    test::start(context, sender.send(2), waiting);
    test::run_until_idle(context);
    ASSERT_FALSE(waiting.done);

    { auto drop = std::move(ends.receiver); }
    test::run_all(context);
    ASSERT_TRUE(waiting.done);
    // The waiting send fails although it was accepted as a waiter before the receiver went away,
    // and its value comes back.
    EXPECT_EQ(waiting.value->error().reason, SendError<int>::Reason::Closed);
    EXPECT_EQ(waiting.value->error().value, 2);
    EXPECT_EQ(sender.try_send(3).error().reason, TrySend::Closed);
    EXPECT_TRUE(sender.is_closed());
}

// A receiver whose io_context is destroyed while it waits must neither take values nor be
// handed any: the next receiver gets them.
TEST(AsyncChannel, WaitersOfADestroyedContextDoNotStrandValues) {
    Channel<int> channel(2);
    // Declared outside the inner scope, so it outlives the context that is destroyed there.
    asio::io_context survivor;
    test::Outcome<std::optional<int>> survivor_result;

    {
        asio::io_context doomed;
        test::Outcome<std::optional<int>> doomed_result;
        test::start(doomed, channel.receive(), doomed_result);
        test::run_until_idle(doomed);  // parked first, so it is first in line
        // Second in line behind the doomed receiver, so it gets the value only if the wake-up is
        // passed on.
        test::start(survivor, channel.receive(), survivor_result);
        test::run_until_idle(survivor);

        // Wakes the doomed receiver, whose context then goes away before it can run.
        ASSERT_TRUE(channel.try_send(1).has_value());
    }
    // The doomed context is gone, and its unused wake-up must have moved to this receiver.
    test::run_all(survivor);
    ASSERT_TRUE(survivor_result.done);
    EXPECT_EQ(*survivor_result.value, 1);

    // Nothing of the destroyed context is woken (or posted to) any more.
    ASSERT_TRUE(channel.try_send(2).has_value());
    // Neither earlier receiver may still be registered: a value sent now stays in the queue for
    // this call.
    EXPECT_EQ(channel.try_receive().value(), 2);
}

}  // namespace
}  // namespace orvane
