// The writer state without sockets: runs, the closing flag, attaching, and the backlog.
#include <gtest/gtest.h>

#include "pcm_writer.hpp"

namespace orvane::detail {
namespace {

AudioChunk some_audio() { return AudioChunk::from_bytes({1, 2, 3, 4}, 16000); }

TEST(PcmWriter, RefusesAudioBeforeAnyStartAndAfterMarkClosing) {
    PcmWriter writer;
    EXPECT_EQ(writer.push(some_audio()), fail(protocol_error("provider audio writer not started")));
    writer.mark_closing();
    EXPECT_EQ(writer.push(some_audio()), fail(protocol_error("provider session already closed")));

    // A start begun after the stop runs normally.
    const RunClosing run = writer.begin_run();
    EXPECT_FALSE(run.is_set());
    auto [sender, receiver] = make_writer_channel();
    writer.attach(run, std::move(sender));
    EXPECT_TRUE(writer.push(some_audio()));
    EXPECT_EQ(receiver.size(), 1u);
}

TEST(PcmWriter, AStopDuringAStartMarksThatStartsRun) {
    PcmWriter writer;
    const RunClosing run = writer.begin_run();
    writer.mark_closing();
    EXPECT_TRUE(run.is_set());
    auto [sender, receiver] = make_writer_channel();
    writer.attach(run, std::move(sender));
    EXPECT_TRUE(writer.closing());
    EXPECT_EQ(writer.push(some_audio()), fail(protocol_error("provider session already closed")));

    // The next start is a new run and is not closing.
    const RunClosing next = writer.begin_run();
    EXPECT_FALSE(next.is_set());
    EXPECT_TRUE(run.is_set());
}

TEST(PcmWriter, HoldsExactly128ChunksAndNoticesTheWritersEnd) {
    PcmWriter writer;
    const RunClosing run = writer.begin_run();
    auto ends = make_writer_channel();
    writer.attach(run, std::move(ends.sender));
    for (std::size_t i = 0; i < kWriterBacklogChunks; ++i) ASSERT_TRUE(writer.push(some_audio())) << i;
    EXPECT_EQ(writer.push(some_audio()), fail(network_error("provider audio input backlog exceeded")));
    EXPECT_EQ(ends.receiver.size(), kWriterBacklogChunks);

    { auto gone = std::move(ends.receiver); }
    EXPECT_EQ(writer.push(some_audio()), fail(network_error("provider audio writer closed")));
}

TEST(PcmWriter, ANewerRunReplacesTheChannelAndAStaleOneIsNotAttached) {
    PcmWriter writer;
    const RunClosing first = writer.begin_run();
    const RunClosing second = writer.begin_run();
    auto first_ends = make_writer_channel();
    auto second_ends = make_writer_channel();

    writer.attach(second, std::move(second_ends.sender));
    // The first start finished last: its writer must not take over, and its channel ends.
    writer.attach(first, std::move(first_ends.sender));
    EXPECT_TRUE(first_ends.receiver.is_closed());
    EXPECT_TRUE(writer.push(some_audio()));
    EXPECT_EQ(second_ends.receiver.size(), 1u);

    // A third run replaces the second; the second channel ends once drained.
    const RunClosing third = writer.begin_run();
    auto third_ends = make_writer_channel();
    writer.attach(third, std::move(third_ends.sender));
    EXPECT_TRUE(second_ends.receiver.is_closed());
    EXPECT_TRUE(second_ends.receiver.try_receive());
    EXPECT_EQ(second_ends.receiver.try_receive().error().kind, RecvError::Kind::Closed);
    EXPECT_TRUE(writer.push(some_audio()));
    EXPECT_EQ(third_ends.receiver.size(), 1u);
}

}  // namespace
}  // namespace orvane::detail
