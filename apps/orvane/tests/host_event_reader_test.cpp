// The audio host's standard-error reader: notices and Stop commands while the capture is
// current, nothing once it is stale, and only plausible sample rates.
#include "audio_sources/host_event_reader.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "listen_capture_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::audio_sources {

// GoogleTest finds this through the namespace of HostEventLine, so it must stay outside the
// unnamed namespace below. Without it a failed comparison would not show the kind and rate in
// readable form.
void PrintTo(const HostEventLine& read, std::ostream* out) {
    *out << "{kind " << static_cast<int>(read.kind) << ", sample_rate \"" << read.sample_rate << "\"}";
}

namespace {

// Drives the reader without a host process: a pipe takes the place of the host's stderr. The
// counter starts at 5, the selection run gives the reader, so a test makes the capture stale by
// storing 6.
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
        // Copies of SharedSampleRate share one value, so a rate the reader announces is visible
        // through the fixture's own rate.
        reader.sample_rate = rate;
        reader.post_to_ui = context.post_to_ui;
        reader.show_no_permission = context.show_no_permission;
        reader.show_capture_failed = context.show_capture_failed;
        // The reader starts before the text is written, so the pipe is being drained during the
        // write. The lambda is mutable because it moves the reader out of its capture.
        orvane::test::BoundedThread thread([reader = std::move(reader)]() mutable { run_host_event_reader(std::move(reader)); });
        ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fds[1]);
        // The write end has to be closed first, since the reader runs until its input ends. After
        // the join the lines have been handled, so tests can look at the results without waiting.
        thread.join();
    }
};

TEST(HostEventReader, TwoNoPermissionLinesGiveOneStopAndTwoNotices) {
    ReaderFixture f;
    f.run("{\"event\":\"silent_no_permission\"}\n{\"event\":\"silent_no_permission\"}\n");
    EXPECT_TRUE(f.failed->load());
    // The second line finds the capture already marked as failed and sends no further Stop, but it
    // still posts its notice.
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{1});
    f.run_posted();
    EXPECT_EQ(f.notices, (std::vector<std::string>{"no permission", "no permission"}));
}

TEST(HostEventReader, ErrorEventStopsEachTimeWithTheFailureNotice) {
    ReaderFixture f;
    f.run("{\"code\":\"capture_failed\",\"event\":\"error\",\"message\":\"x\"}\n{\"event\": \"error\"}\n");
    EXPECT_TRUE(f.failed->load());
    // Unlike the permission event, an error line sends a Stop even when the flag is already set,
    // so two lines use sequences 1 and 2.
    EXPECT_EQ(f.listen_stops(), (std::vector<std::uint64_t>{1, 2}));
    f.run_posted();
    EXPECT_EQ(f.notices, (std::vector<std::string>{"failed", "failed"}));
}

TEST(HostEventReader, StaleCaptureStopsWithoutActing) {
    ReaderFixture f;
    // The reader was given 5 and the counter now says 6. Neither the error nor the rate may act,
    // so the rate stays at its initial 48000 instead of 44100.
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
    // The line was read while the capture was current, so its notice is already posted. The posted
    // step has to compare the selection again when it runs.
    f.selection->store(6);
    f.run_posted();
    EXPECT_TRUE(f.notices.empty());
}

TEST(HostEventReader, StopTakesTheNextListenSequenceAndOnlyWhileCurrent) {
    ReaderFixture f;
    (void)f.ends.commands.advance_sequence(Direction::Listen);
    f.run("{\"event\":\"error\"}\n");
    // The advance above used up sequence 1, so the reader's Stop gets 2.
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{2});
    // Token 5 equals the counter and sends a Stop with sequence 3; token 4 does not and sends
    // nothing. listen_stops empties the channel on each call, so the last check sees just the new
    // command.
    EXPECT_TRUE(stop_listen_if_current(f.ends.commands, f.selection, 5));
    EXPECT_FALSE(stop_listen_if_current(f.ends.commands, f.selection, 4));
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{3});
}

TEST(HostEventReader, SampleRateAnnouncements) {
    struct Case {
        const char* line;
        std::uint32_t rate;
    };
    // Rates from 8000 to 192000 are accepted, both ends included, and only as a plain whole
    // number. No case announces 48000, so that value means the line was ignored and the initial
    // rate kept. 4294967296 is 2^32, which would wrap to 0 if it were cut to 32 bits before the
    // range check.
    const Case cases[] = {
        {"{\"sampleRate\":44100,\"channels\":1}", 44100},
        {"{\"sampleRate\": 44100}", 44100},
        {"{\"sampleRate\":44100.0}", 48000},
        {"{\"sampleRate\":-44100}", 48000},
        {"{\"sampleRate\":4294967296}", 48000},
        {"{\"sampleRate\":0}", 48000},
        {"{\"sampleRate\":7999}", 48000},
        {"{\"sampleRate\":8000}", 8000},
        {"{\"sampleRate\":192000}", 192000},
        {"{\"sampleRate\":192001}", 48000},
        {"{\"sampleRate\":384000}", 48000},
        {"{\"sampleRate\":\"44100\"}", 48000},
        {"{\"sampleRate\":16000", 48000},  // not JSON
        {"{\"format\":{\"sampleRate\":16000}}", 48000},  // not the line's own member
        {"{\"sampleRate\":16000,\"sampleRate\":22050}", 48000},  // two answers are none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new fixture for each case, so a rate accepted earlier cannot pass for the answer to
        // this line.
        ReaderFixture f;
        f.run(std::string(c.line) + "\n");
        EXPECT_EQ(f.rate.load(), c.rate);
        // An unusable rate is ignored without marking the capture as failed.
        EXPECT_FALSE(f.failed->load());
    }
    ReaderFixture last_line;
    last_line.run("{\"sampleRate\":16000}");  // the last line without a line break counts too
    EXPECT_EQ(last_line.rate.load(), 16000u);
}

// The reader once looked for "\"event\":\"error\"" and "\"sampleRate\":" anywhere in a line, so a
// message that quoted them, or a line that was no JSON at all, acted as an event.
TEST(HostEventReader, EachLineIsReadAsTheJsonObjectItIs) {
    using Kind = HostEventLine::Kind;
    struct Case {
        const char* line;
        // sample_rate is the number as text, not yet checked for range; it is empty when the line
        // gives none.
        HostEventLine read;
    };
    // The kind comes from the line's own "event" member, matched exactly, case included. A
    // "silent_no_permission" code turns an error event into no_permission. A repeated "event"
    // counts as none, even when both values agree, and text that is not one whole JSON object
    // yields neither kind nor rate.
    const Case cases[] = {
        {R"({"backend":"wasapi-process-loopback","channels":1,"event":"format","sampleFormat":"s16le","sampleRate":48000})",
         {Kind::other, "48000"}},
        {R"({"code":"capture_failed","event":"error","message":"no"})", {Kind::error, ""}},
        {R"(  { "event" : "error" }  )", {Kind::error, ""}},
        {R"({"event":"silent_no_permission"})", {Kind::no_permission, ""}},
        {R"({"code":"silent_no_permission","event":"error","message":"m"})", {Kind::no_permission, ""}},
        // A message that quotes other events is a message.
        {R"({"event":"format","message":"{\"event\":\"error\",\"sampleRate\":8000}","sampleRate":48000})",
         {Kind::other, "48000"}},
        {R"({"event":"warning","message":"silent_no_permission"})", {Kind::other, ""}},
        {R"({"event":"ERROR"})", {Kind::other, ""}},
        {R"({"event":["error"]})", {Kind::other, ""}},
        {R"({"nested":{"event":"error"}})", {Kind::other, ""}},
        {R"(["event","error"])", {Kind::other, ""}},
        {R"("{\"event\":\"error\"}")", {Kind::other, ""}},
        {R"({"event":"error","event":"format"})", {Kind::other, ""}},
        {R"({"event":"error","event":"error"})", {Kind::other, ""}},
        // Members the reader does not look at may repeat.
        {R"({"code":"capture_failed","event":"error","message":"a","message":"b"})", {Kind::error, ""}},
        {R"({"detail":{"x":1,"x":2},"sampleRate":44100})", {Kind::other, "44100"}},
        {R"({"event":"error"} trailing)", {Kind::other, ""}},
        {R"(ORVANE_CAPTURE frames=960 "event":"error" "sampleRate":8000)", {Kind::other, ""}},
        {"{\"event\":\"error\",\"message\":\"\xff\"}", {Kind::other, ""}},  // not UTF-8
        {"", {Kind::other, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Calls the parser directly, with no pipe or thread; kind and rate text must both match.
        EXPECT_EQ(read_host_event_line(c.line), c.read);
    }
}

TEST(SharedSampleRate, ReportsAnIgnoredRateOnceAndKeepsTheRate) {
    SharedSampleRate rate;
    testing::internal::CaptureStderr();
    // Both this rate and the next are out of range, but the expected output holds a line for the
    // first alone, so a host that repeats a bad rate does not flood the log.
    EXPECT_FALSE(rate.announce("1"));
    EXPECT_FALSE(rate.announce("999999"));
    EXPECT_TRUE(rate.announce("22050"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ORVANE_TAP ignored sampleRate=1\n");
    EXPECT_EQ(rate.load(), 22050u);
    // announce works on a const copy because the copy shares the stored value: 16000 announced
    // through it replaces the 22050 read through the original.
    const SharedSampleRate copy = rate;
    EXPECT_TRUE(copy.announce("16000"));
    EXPECT_EQ(rate.load(), 16000u);
}

}  // namespace
}  // namespace orvane::audio_sources
