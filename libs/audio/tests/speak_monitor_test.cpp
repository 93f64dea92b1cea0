/*
 * Checks how a speech monitor decides which audio is still current, from its own state to the
 * samples in its playback queue. The monitor keeps a word with the on/off switch in bit 0 and a
 * generation number above it; a flush moves to the next generation and empties the queue. The tap
 * stamps blocks with the speak session and this word and puts them into a bounded channel. The
 * resampler coroutine takes them out, ignores those whose session or word is outdated, and pushes
 * the rest at the output's rate. Many checks therefore compare words before and after an action.
 */
#include "orvane/audio/speak_monitor.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "orvane/test/async_run.hpp"

namespace orvane {
namespace {

using test::Outcome;
using test::run_until_idle;
using test::run_until;

// The counter is shared, so a test can change the session the monitor sees by storing into it,
// without calling the monitor.
SequenceCounter monitor_counter(std::uint64_t value = 0) { return std::make_shared<std::atomic<std::uint64_t>>(value); }

// Drops the switch bit: word 5 is generation 2 with the switch on, word 4 the same generation with
// it off.
std::uint64_t generation_of(std::uint64_t word) { return word >> 1; }

// A monitor on a 48 kHz mono output, switched on, output ready, at volume 40, with the speak
// session 1 running.
class SpeakMonitorTest : public ::testing::Test {
protected:
    // Attaching an output starts a new generation, so tests read the word after this setup and
    // compare against it instead of expecting a fixed value.
    void SetUp() override {
        monitor = SpeakMonitor::create(speak, true, 40);
        monitor->attach_output(48000, 1);
        monitor->apply_enabled(true);
        speak->store(1);
    }

    // The 100 samples serve as a marker: a flush leaves 0 of them, any other action leaves them
    // all. A failed assertion here ends only this helper, not the calling test.
    void fill_queue() { ASSERT_EQ(monitor->queue()->push(std::vector<float>(100, 0.5f)), 0u); }

    SequenceCounter speak = monitor_counter();
    std::shared_ptr<SpeakMonitor> monitor;
};

// Generation 0 makes the first word equal to the switch itself, 1 or 0, and a saved volume of 150
// is cut to 100.
TEST(SpeakMonitorCreation, StartsFromTheSavedSwitchAndACappedVolume) {
    auto on = SpeakMonitor::create(monitor_counter(), true, 150);
    EXPECT_EQ(on->word(), 1u);
    EXPECT_EQ(on->volume(), 100u);
    EXPECT_FALSE(on->output_ready());
    EXPECT_EQ(on->fed_sequence(), 0u);
    EXPECT_EQ(on->queue()->capacity(), 192000u);
    EXPECT_FALSE(on->queue()->output_format()) << "attached only by the stream that carries it";
    auto off = SpeakMonitor::create(monitor_counter(), false, 40);
    EXPECT_EQ(off->word(), 0u);
    EXPECT_EQ(off->volume(), 40u);
}

// Going silent or becoming audible again starts a new generation; a change between two audible
// volumes keeps the queued sound. The cap applies before storing, so 0 to 150 ends at 100.
TEST_F(SpeakMonitorTest, VolumeChangesAdvanceOnlyToAndFromZero) {
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t stored;
        bool advances;
    };
    const Case cases[] = {
        {40, 0, 0, true}, {40, 60, 60, false}, {40, 150, 100, false}, {0, 150, 100, true}, {0, 0, 0, false},
        {40, 40, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // The starting volume must be set before the queue is filled and the word read: coming
        // from the previous case's 0, this call itself crosses zero and flushes.
        monitor->set_volume(c.from);
        fill_queue();
        const std::uint64_t word = monitor->word();
        monitor->set_volume(c.to);
        EXPECT_EQ(monitor->volume(), c.stored);
        EXPECT_EQ(generation_of(monitor->word()), generation_of(word) + (c.advances ? 1 : 0));
        EXPECT_EQ(monitor->word() & 1, 1u) << "the switch stays on";
        EXPECT_EQ(monitor->queue()->queued_samples(), c.advances ? 0u : 100u);
        // Cases that do not advance leave their 100 samples behind, and the next case would then
        // count 200.
        monitor->queue()->clear();
    }
}

TEST_F(SpeakMonitorTest, TheSwitchAdvancesOnlyWhenItChanges) {
    fill_queue();
    const std::uint64_t word = monitor->word();
    monitor->set_enabled(true);
    EXPECT_EQ(monitor->word(), word);
    EXPECT_EQ(monitor->queue()->queued_samples(), 100u) << "setting the same value empties nothing";
    monitor->set_enabled(false);
    EXPECT_EQ(monitor->word(), word + 1) << "generation + 1 with the switch off";
    EXPECT_EQ(monitor->queue()->queued_samples(), 0u);
    monitor->set_enabled(true);
    // With g as the first generation, the word starts at 2g + 1. Switching off gives 2(g + 1),
    // which is one more; switching on again gives 2(g + 2) + 1, which is four more.
    EXPECT_EQ(monitor->word(), word + 4) << "one generation more, switch on";
}

TEST_F(SpeakMonitorTest, FlushAttachAndOutputReadyEachStartAFreshGeneration) {
    struct Case {
        const char* name;
        void (*act)(SpeakMonitor&);
        bool ready_after;
    };
    const Case cases[] = {
        {"flush", [](SpeakMonitor& m) { m.flush(); }, true},
        {"attach to another output", [](SpeakMonitor& m) { m.attach_output(44100, 2); }, true},
        {"output not ready", [](SpeakMonitor& m) { m.apply_enabled(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case left, another format or an output that is not ready. It
        // comes before the word is read because attaching advances the generation too.
        monitor->attach_output(48000, 1);
        monitor->apply_enabled(true);
        fill_queue();
        const std::uint64_t word = monitor->word();
        c.act(*monitor);
        EXPECT_EQ(monitor->word(), word + 2) << "next generation, switch kept";
        EXPECT_EQ(monitor->queue()->queued_samples(), 0u);
        EXPECT_EQ(monitor->fed_sequence(), 0u);
        EXPECT_EQ(monitor->output_ready(), c.ready_after);
    }
    monitor->apply_enabled(true);
    const std::uint64_t word = monitor->word();
    monitor->apply_enabled(true);
    EXPECT_EQ(monitor->word(), word) << "becoming ready flushes nothing";
}

TEST_F(SpeakMonitorTest, AcceptsOnlyTheCurrentWordAndSessionOfAnAudibleMonitor) {
    const std::uint64_t w = monitor->word();
    EXPECT_TRUE(monitor->accepts(1, w));
    EXPECT_FALSE(monitor->accepts(2, w));
    // Adding 2 gives the next generation with the same switch bit, so only the generation differs.
    EXPECT_FALSE(monitor->accepts(1, w + 2));
    // From here each check reads the word anew, since these changes advance it. The refusal then
    // comes from the volume, the readiness or the switch, and not from an outdated word.
    monitor->set_volume(0);
    EXPECT_FALSE(monitor->accepts(1, monitor->word()));
    monitor->set_volume(10);
    monitor->apply_enabled(false);
    EXPECT_FALSE(monitor->accepts(1, monitor->word()));
    monitor->apply_enabled(true);
    EXPECT_TRUE(monitor->accepts(1, monitor->word()));
    monitor->set_enabled(false);
    EXPECT_FALSE(monitor->accepts(1, monitor->word()));
}

TEST_F(SpeakMonitorTest, TheTapCopiesOnlyAudibleCurrentBlocksOfAUsableRate) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::size_t samples;
        std::uint64_t sequence;
        void (*before)(SpeakMonitor&);
        bool copied;
    };
    const auto nothing = [](SpeakMonitor&) {};
    const Case cases[] = {
        {"8000 Hz", 8000, 10, 1, nothing, true},
        {"192000 Hz", 192000, 10, 1, nothing, true},
        {"7999 Hz", 7999, 10, 1, nothing, false},
        {"192001 Hz", 192001, 10, 1, nothing, false},
        {"empty block", 24000, 0, 1, nothing, false},
        {"stale session", 24000, 10, 2, nothing, false},
        {"switched off", 24000, 10, 1, [](SpeakMonitor& m) { m.set_enabled(false); }, false},
        {"output not ready", 24000, 10, 1, [](SpeakMonitor& m) { m.apply_enabled(false); }, false},
        {"volume 0", 24000, 10, 1, [](SpeakMonitor& m) { m.set_volume(0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new monitor for each case keeps one case's switch, volume or readiness out of the
        // next, while the shared counter keeps session 1 running.
        auto m = SpeakMonitor::create(speak, true, 40);
        m->attach_output(48000, 1);
        m->apply_enabled(true);
        c.before(*m);
        auto handle = m->handle();
        // Read after the case's own change, which may advance the generation, so that the later
        // comparison covers the tap alone.
        const std::uint64_t word = m->word();
        MonitorTap tap(m, handle.sender);
        tap.send_audio(c.sequence, c.rate, std::vector<std::int16_t>(c.samples, 7));
        auto received = handle.receiver.try_receive();
        ASSERT_EQ(received.has_value(), c.copied);
        EXPECT_EQ(m->word(), word) << "a refused copy flushes nothing";
        if (c.copied) {
            const auto& audio = std::get<MonitorAudio>(*received);
            EXPECT_EQ(audio.samples, std::vector<std::int16_t>(c.samples, 7));
            EXPECT_EQ(audio.sample_rate, c.rate);
            EXPECT_EQ(audio.speak_sequence, 1u);
            EXPECT_EQ(audio.word, word);
        }
    }
}

TEST_F(SpeakMonitorTest, AFullOrClosedMonitorChannelDropsTheCopyAndFlushes) {
    auto handle = monitor->handle();
    EXPECT_EQ(handle.receiver.capacity(), 8u);
    MonitorTap tap(monitor, handle.sender);
    for (int i = 0; i < 8; ++i) tap.send_audio(1, 24000, std::vector<std::int16_t>(10, 1));
    fill_queue();
    const std::uint64_t word = monitor->word();
    // The ninth block finds all eight places taken. It is not stored, and the flush leaves the
    // eight waiting copies with an outdated word.
    tap.send_audio(1, 24000, std::vector<std::int16_t>(10, 1));
    EXPECT_EQ(handle.receiver.size(), 8u);
    EXPECT_EQ(monitor->word(), word + 2);
    EXPECT_EQ(monitor->queue()->queued_samples(), 0u);

    // The following copy carries the new word, so the resampler starts a new stage for it.
    ASSERT_TRUE(handle.receiver.try_receive());
    tap.send_audio(1, 24000, std::vector<std::int16_t>(10, 1));
    // The channel keeps its order, so the last message taken out is the copy sent after the flush.
    MonitorMessage last;
    while (auto m = handle.receiver.try_receive()) last = std::move(*m);
    EXPECT_EQ(std::get<MonitorAudio>(last).word, word + 2);

    handle.receiver.close();
    // End marks go through the same failure path as audio: the word was already 2 ahead and moves
    // on by another 2.
    tap.send_end(1);
    EXPECT_EQ(monitor->word(), word + 4) << "a closed channel flushes too";
}

TEST_F(SpeakMonitorTest, TheEndMarkCarriesTheSessionAndWord) {
    auto handle = monitor->handle();
    MonitorTap tap(monitor, handle.sender);
    tap.send_end(2);
    EXPECT_FALSE(handle.receiver.try_receive()) << "stale session";
    tap.send_end(1);
    auto end = handle.receiver.try_receive();
    ASSERT_TRUE(end);
    EXPECT_EQ(std::get<MonitorEnd>(*end).speak_sequence, 1u);
    EXPECT_EQ(std::get<MonitorEnd>(*end).word, monitor->word());
}

// The monitor resampler on a test-driven io_context.
class MonitorResamplerTest : public SpeakMonitorTest {
protected:
    void SetUp() override {
        SpeakMonitorTest::SetUp();
        monitor->queue()->set_fill_limit(0);
        auto handle = monitor->handle();
        // The test keeps the sender so that it can drop it, which is how the coroutine is brought
        // to its end.
        sender.emplace(std::move(handle.sender));
        test::start(context, run_monitor_resampler(std::move(handle.receiver), monitor), task);
        run_until_idle(context);
    }

    // Runs the coroutine until it waits again, so the message has been fully handled when this
    // returns and a check can follow at once.
    void send(MonitorMessage message) {
        ASSERT_TRUE(sender->try_send(std::move(message)));
        run_until_idle(context);
    }

    // The word is read when the block is built, so a block made before a flush is outdated
    // afterwards; build it after attaching an output or changing the switch.
    MonitorAudio audio(std::size_t samples, std::uint64_t sequence = 1, std::uint32_t rate = 24000) {
        return MonitorAudio{std::vector<std::int16_t>(samples, 8192), rate, sequence, monitor->word()};
    }

    boost::asio::io_context context;
    std::optional<ChannelSender<MonitorMessage>> sender;
    Outcome<void> task;
};

TEST_F(MonitorResamplerTest, CopiesAreQueuedAtTheOutputRateAndTheEndMarkDrainsExactly) {
    send(audio(2400));
    EXPECT_EQ(monitor->fed_sequence(), 1u);
    const std::uint64_t first = monitor->queue()->pushed();
    EXPECT_EQ(first, 4800u) << "twice the samples once a whole input block was collected";
    send(audio(2390));
    // The 2390 samples leave a remainder in the resampler that is short of an input block. The
    // mark pushes it out, bringing the total to 2 x 4790 = 9580.
    send(MonitorEnd{1, monitor->word()});
    EXPECT_EQ(monitor->queue()->pushed(), 2u * (2400 + 2390)) << "the drain brings the total to the input's duration";
    sender.reset();
    ASSERT_TRUE(run_until(context, [&] { return task.done; }));
}

TEST_F(MonitorResamplerTest, StaleCopiesAndForeignEndMarksAreIgnored) {
    send(audio(2390, 2));  // not the current session
    // Leaves input waiting in the resampler, so an end mark wrongly honoured below would raise the
    // pushed count.
    send(audio(2390, 1, 24000));
    const std::uint64_t queued = monitor->queue()->pushed();
    send(MonitorEnd{1, monitor->word() + 2});
    send(MonitorEnd{2, monitor->word()});
    EXPECT_EQ(monitor->queue()->pushed(), queued) << "an end of another word or session drains nothing";
    MonitorAudio stale_word = audio(100);
    stale_word.word += 2;
    send(std::move(stale_word));
    EXPECT_EQ(monitor->queue()->pushed(), queued);
}

TEST_F(MonitorResamplerTest, ANewOutputFormatGetsANewStage) {
    send(audio(2400));
    // Attaching empties the 4800 samples queued at 48 kHz and outdates their word, so the final
    // count covers only the second block: 2400 x 16000 / 24000 = 1600.
    monitor->attach_output(16000, 1);
    monitor->queue()->set_fill_limit(0);
    send(audio(2400));
    send(MonitorEnd{1, monitor->word()});
    EXPECT_EQ(monitor->queue()->queued_samples(), 1600u) << "2400 frames at 24 kHz are 1600 at 16 kHz";
}

TEST_F(MonitorResamplerTest, WithoutAnAttachedOutputEveryCopyIsDropped) {
    // Detaches on the queue itself. The copy still carries the current session and word, so what
    // stops it is the missing output format, which would supply the target rate.
    monitor->queue()->detach_output();
    send(audio(2400));
    EXPECT_EQ(monitor->queue()->pushed(), 0u);
}

}  // namespace
}  // namespace orvane
