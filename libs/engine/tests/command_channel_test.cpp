/*
 * Exercises the handle that carries start and stop commands to the engine loop. A send takes the
 * next number of its direction, raises one generation shared by both directions, clears that
 * direction's playback queue and puts an envelope on a bounded channel. The tests check these
 * effects separately, with room in the channel, with the channel full and with the receiver gone.
 * The fixture keeps both queues and the receiving end, so a test sends first, then drains and
 * compares. The number in an envelope is what lets the engine loop tell a superseded command from
 * the current one.
 */
#include "orvane/engine/command_channel.hpp"

#include <gtest/gtest.h>

#include "orvane/audio/speak_monitor.hpp"

namespace orvane {

// The application's prepared route; the channel only carries references to it.
struct PreparedManagedRoute {
    // The tests compare routes by pointer, so this value serves only to fill the object.
    std::string node;
};

namespace {

SessionCommand start_speak() {
    return SessionCommand::start(LanguagePair::zh_to_en(), Direction::Speak, ProviderKind::QwenLiveTranslate);
}

class SessionCommandsTest : public ::testing::Test {
protected:
    // The full-channel test relies on the default of 32: it fills the channel with 32 stops and
    // then expects the numbers 33 and 34. Change the default and that test together.
    explicit SessionCommandsTest(std::size_t capacity = 32)
        : ends(SessionCommands::create(capacity, speak_queue, listen_queue)) {}

    const SessionCommands& commands() const { return ends.commands; }

    // Takes envelopes until try_receive() comes back empty. It does not wait, so it returns just
    // what is queued already and leaves the whole capacity free for the next step. Call it before
    // a test moves the receiver away.
    std::vector<SessionCommandEnvelope> drain() {
        std::vector<SessionCommandEnvelope> all;
        while (auto envelope = ends.receiver.try_receive()) all.push_back(std::move(*envelope));
        return all;
    }

    // Both queues must stay declared above ends: members are initialised in declaration order, and
    // the constructor hands the queues to create() while it builds ends.
    std::shared_ptr<PlaybackQueue> speak_queue = PlaybackQueue::create(64);
    std::shared_ptr<PlaybackQueue> listen_queue = PlaybackQueue::create(64);
    // Moving the receiver out of here into a local that dies at once is how the tests stage an
    // engine loop that is gone.
    SessionCommandEnds ends;
};

TEST_F(SessionCommandsTest, EveryCommandTakesTheNextNumberOfItsDirection) {
    EXPECT_EQ(commands().send_stop(Direction::Speak), 1u);
    EXPECT_EQ(commands().send_stop(Direction::Speak), 2u);
    EXPECT_EQ(commands().send_stop(Direction::Listen), 1u);
    // A start draws from the same counter as the two stops before it, so it gets 3 and not a first
    // number of its own.
    ASSERT_TRUE(commands().send_next(start_speak()).has_value());
    EXPECT_EQ(commands().current_sequence(Direction::Speak), 3u);
    EXPECT_EQ(commands().current_sequence(Direction::Listen), 1u);
    EXPECT_EQ(commands().generation(), 4u) << "raised once per send";

    const auto sent = drain();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].sequence, 1u);
    EXPECT_EQ(sent[1].sequence, 2u);
    EXPECT_EQ(sent[2].command, SessionCommand::stop(Direction::Listen));
    EXPECT_EQ(sent[3].command, start_speak());
    EXPECT_EQ(sent[3].sequence, 3u);
    // Two stops in a row: only the second is still current when the engine loop reads them.
    EXPECT_NE(sent[0].sequence, commands().current_sequence(Direction::Speak));
    // Equal times are allowed, since two sends in a row may read the same clock value.
    EXPECT_LE(sent[0].sent_at, sent[1].sent_at);
}

TEST_F(SessionCommandsTest, SendIfCurrentFollowsItsTable) {
    const std::uint64_t pending = commands().send_stop(Direction::Speak);  // 1
    // Empties the channel so that the size check after the conditional send counts that send
    // alone.
    drain();

    // 0: sent, counter moved to given + 1.
    const auto sent = commands().send_if_current(start_speak(), pending);
    EXPECT_EQ(sent, (SendIfCurrentResult{SendIfCurrentCode::Sent, 2}));
    EXPECT_EQ(commands().current_sequence(Direction::Speak), 2u);
    ASSERT_EQ(drain().size(), 1u);

    // 1: stale; nothing sent, the queue not cleared, the counter and generation unchanged.
    const auto generation = commands().generation();
    const auto queue_generation = speak_queue->generation();
    // pending is still 1 while the counter stands at 2, so this send loses. The answer carries the
    // counter's present value, 2, not a newly taken number.
    const auto stale = commands().send_if_current(start_speak(), pending);
    EXPECT_EQ(stale, (SendIfCurrentResult{SendIfCurrentCode::Stale, pending + 1}));
    EXPECT_EQ(commands().current_sequence(Direction::Speak), 2u);
    EXPECT_EQ(commands().generation(), generation);
    EXPECT_EQ(speak_queue->generation(), queue_generation);
    EXPECT_TRUE(drain().empty());

    // 3: closed once the engine loop is gone; the counter still moves.
    { auto gone = std::move(ends.receiver); }
    // 2 is the current number, so the command is not stale and the closed channel decides the
    // answer. By then the counter has already gone to 3.
    const auto closed = commands().send_if_current(start_speak(), 2);
    EXPECT_EQ(closed, (SendIfCurrentResult{SendIfCurrentCode::Closed, 3}));
    EXPECT_EQ(commands().current_sequence(Direction::Speak), 3u);
}

TEST_F(SessionCommandsTest, AFullChannelHandsTheEnvelopeBackYetTheDirectionMoves) {
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(commands().send_next(SessionCommand::stop(Direction::Listen)).has_value());
    // Subscribed after the channel is filled, so a change seen below comes from the refused send
    // and not from the 32 before it.
    const auto watcher = commands().subscribe_generation();
    const auto queue_generation = listen_queue->generation();

    const auto refused = commands().send_next(SessionCommand::stop(Direction::Listen));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, TrySend::Full);
    // The number is taken before the channel is tried, so the envelope handed back already carries
    // it.
    EXPECT_EQ(refused.error().value.sequence, 33u);
    EXPECT_EQ(commands().current_sequence(Direction::Listen), 33u);
    EXPECT_GT(listen_queue->generation(), queue_generation) << "the queue was cleared";
    EXPECT_TRUE(watcher.has_changed()) << "the generation was raised";

    // 2: full, through send_if_current.
    const auto full = commands().send_if_current(SessionCommand::stop(Direction::Listen), 33);
    // 33 was current, so the send takes 34 and then finds the channel still full.
    EXPECT_EQ(full, (SendIfCurrentResult{SendIfCurrentCode::Full, 34}));
}

TEST_F(SessionCommandsTest, WithTheEngineLoopGoneEverySendIsClosed) {
    { auto gone = std::move(ends.receiver); }
    const auto refused = commands().send_next(start_speak());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, TrySend::Closed);
    // The refused start used up number 1, which is why the stop gets 2.
    EXPECT_EQ(commands().send_stop(Direction::Speak), 2u) << "send_stop still returns the new number";
}

TEST_F(SessionCommandsTest, EachSendEmptiesOnlyItsDirectionsQueueAndTheSpeakMonitor) {
    auto monitor = SpeakMonitor::create(commands().sequences().speak, true, 100);
    commands().set_speak_monitor(monitor);
    const auto speak = speak_queue->generation();
    const auto listen = listen_queue->generation();
    // Read after the monitor is registered, so the comparisons below measure the sends and not the
    // set-up.
    const auto word = monitor->word();

    commands().send_stop(Direction::Listen);
    EXPECT_EQ(speak_queue->generation(), speak);
    EXPECT_GT(listen_queue->generation(), listen);
    EXPECT_EQ(monitor->word(), word);

    ASSERT_TRUE(commands().send_next(start_speak()).has_value()) << "a start clears as a stop does";
    EXPECT_GT(speak_queue->generation(), speak);
    EXPECT_GT(monitor->word(), word);
}

TEST_F(SessionCommandsTest, TheSlotsTravelWithEveryCommandUntilReplaced) {
    auto route = std::make_shared<const PreparedManagedRoute>(PreparedManagedRoute{"shanghai"});
    // Sent while both slots are still empty, which envelope 0 shows. Envelopes 1 and 2 are sent
    // with the slots filled, and 3 after they are cleared.
    commands().send_stop(Direction::Speak);
    commands().set_archive_context(std::string("session-7"));
    commands().set_start_admission(route);
    ASSERT_TRUE(commands().send_next(start_speak()).has_value());
    commands().send_stop(Direction::Listen);
    commands().set_archive_context(std::nullopt);
    commands().set_start_admission(nullptr);
    commands().send_stop(Direction::Speak);

    const auto sent = drain();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].archive_context, std::nullopt);
    EXPECT_EQ(sent[0].start_admission, nullptr);
    // One is a speak start and the other a listen stop: the slots belong to the handle, not to a
    // direction or a kind of command.
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].archive_context, "session-7");
        EXPECT_EQ(sent[i].start_admission, route) << "a new reference to the same route";
    }
    EXPECT_EQ(sent[3].archive_context, std::nullopt);
    EXPECT_EQ(sent[3].start_admission, nullptr);
}

TEST_F(SessionCommandsTest, CopiesShareEverything) {
    const SessionCommands copy = commands();
    copy.send_stop(Direction::Speak);
    EXPECT_EQ(commands().current_sequence(Direction::Speak), 1u);
    // Moves the counter without sending: the copy then reads 2, while the channel still holds a
    // single envelope.
    EXPECT_EQ(commands().advance_sequence(Direction::Speak), 2u);
    EXPECT_EQ(copy.current_sequence(Direction::Speak), 2u);
    EXPECT_EQ(current_sequence(copy.sequences().speak), 2u) << "the audio side reads the same counter";
    EXPECT_EQ(drain().size(), 1u);
}

TEST(SessionCommands, AZeroCapacityIsAProgrammingError) {
    EXPECT_THROW((void)SessionCommands::create(0, PlaybackQueue::create(1), PlaybackQueue::create(1)), Panic);
}

TEST(SessionCommands, FormatsAnIoErrorAsItsText) {
    const auto error = std::make_error_code(std::errc::permission_denied);
    // Compared with the error's own message, because that text differs between platforms.
    EXPECT_EQ(format_command_error(error), error.message());
}

}  // namespace
}  // namespace orvane
