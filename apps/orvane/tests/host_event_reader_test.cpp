// The audio host's standard-error reader: notices and Stop commands while the capture is
// current, nothing once it is stale, and only plausible sample rates.
#include "audio_sources/host_event_reader.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "listen_capture_support.hpp"

namespace orvane::audio_sources {
namespace {

struct ReaderFixture : test::ListenHarness {
    OwnerCounter selection = std::make_shared<std::atomic<std::uint64_t>>(5);
    std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
    SharedSampleRate rate;

    // Runs the reader over `text` written into a pipe and closed.
    void run(const std::string& text) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        HostEventReader reader;
        reader.fd = fds[0];
        reader.selection_counter = selection;
        reader.selection = 5;
        reader.capture_failed = failed;
        reader.commands = ends.commands;
        reader.sample_rate = rate;
        reader.post_to_ui = context.post_to_ui;
        reader.show_no_permission = context.show_no_permission;
        reader.show_capture_failed = context.show_capture_failed;
        std::thread thread([reader = std::move(reader)]() mutable { run_host_event_reader(std::move(reader)); });
        ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fds[1]);
        thread.join();
    }
};

TEST(HostEventReader, TwoNoPermissionLinesGiveOneStopAndTwoNotices) {
    ReaderFixture f;
    f.run("{\"event\":\"silent_no_permission\"}\n{\"event\":\"silent_no_permission\"}\n");
    EXPECT_TRUE(f.failed->load());
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{1});
    f.run_posted();
    EXPECT_EQ(f.notices, (std::vector<std::string>{"no permission", "no permission"}));
}

TEST(HostEventReader, ErrorEventStopsEachTimeWithTheFailureNotice) {
    ReaderFixture f;
    f.run("{\"code\":\"capture_failed\",\"event\":\"error\",\"message\":\"x\"}\n{\"event\": \"error\"}\n");
    EXPECT_TRUE(f.failed->load());
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{1});  // the spaced form is not an error event
    f.run_posted();
    EXPECT_EQ(f.notices, std::vector<std::string>{"failed"});
}

TEST(HostEventReader, StaleCaptureStopsWithoutActing) {
    ReaderFixture f;
    f.selection->store(6);
    f.run("{\"event\":\"error\"}\n{\"sampleRate\":44100}\n");
    EXPECT_FALSE(f.failed->load());
    EXPECT_TRUE(f.listen_stops().empty());
    EXPECT_TRUE(f.posted.empty());
    EXPECT_EQ(f.rate.load(), 48000u);
}

TEST(HostEventReader, NoticeOfACaptureThatBecameStaleBeforeTheUiRanItIsNotShown) {
    ReaderFixture f;
    f.run("{\"event\":\"error\"}\n");
    f.selection->store(6);
    f.run_posted();
    EXPECT_TRUE(f.notices.empty());
}

TEST(HostEventReader, StopTakesTheNextListenSequenceAndOnlyWhileCurrent) {
    ReaderFixture f;
    (void)f.ends.commands.advance_sequence(Direction::Listen);
    f.run("{\"event\":\"error\"}\n");
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{2});
    EXPECT_TRUE(stop_listen_if_current(f.ends.commands, f.selection, 5));
    EXPECT_FALSE(stop_listen_if_current(f.ends.commands, f.selection, 4));
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{3});
}

TEST(HostEventReader, SampleRateAnnouncements) {
    struct Case {
        const char* line;
        std::uint32_t rate;
    };
    const Case cases[] = {
        {"{\"sampleRate\":44100,\"channels\":1}", 44100},
        {"{\"sampleRate\": 44100}", 48000},
        {"{\"sampleRate\":4294967296}", 48000},
        {"{\"sampleRate\":0}", 48000},
        {"{\"sampleRate\":7999}", 48000},
        {"{\"sampleRate\":8000}", 8000},
        {"{\"sampleRate\":192000}", 192000},
        {"{\"sampleRate\":192001}", 48000},
        {"{\"sampleRate\":384000}", 48000},
        {"{\"sampleRate\":\"44100\"}", 48000},
        {"{\"sampleRate\":16000", 16000},  // the last line without a line break counts too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ReaderFixture f;
        f.run(std::string(c.line) + (std::string_view(c.line).back() == '}' ? "\n" : ""));
        EXPECT_EQ(f.rate.load(), c.rate);
        EXPECT_FALSE(f.failed->load());
    }
}

TEST(SharedSampleRate, ReportsAnIgnoredRateOnceAndKeepsTheRate) {
    SharedSampleRate rate;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rate.announce("1"));
    EXPECT_FALSE(rate.announce("999999"));
    EXPECT_TRUE(rate.announce("22050"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ORVANE_TAP ignored sampleRate=1\n");
    EXPECT_EQ(rate.load(), 22050u);
    const SharedSampleRate copy = rate;
    EXPECT_TRUE(copy.announce("16000"));
    EXPECT_EQ(rate.load(), 16000u);
    EXPECT_EQ(announced_sample_rate("x\"sampleRate\":123abc"), "123");
    EXPECT_EQ(announced_sample_rate("\"sampleRate\":"), "");
    EXPECT_EQ(announced_sample_rate("\"samplerate\":5"), "");
}

}  // namespace
}  // namespace orvane::audio_sources
