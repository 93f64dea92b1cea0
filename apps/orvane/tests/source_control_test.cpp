// The source-control worker: numbered requests where the last one wins, status records that
// change only on news, a slow first start that keeps its handle, and a host that ends on its
// own while it is the source.
#include "workers/source_control.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "listen_capture_support.hpp"
#include "orvane/core/panic.hpp"

namespace orvane::workers {
namespace {

using audio_sources::MeetingBusSource;
using audio_sources::OffSource;
using audio_sources::RunningAppSource;
using audio_sources::SystemSource;
using namespace std::chrono_literals;

// Stands in for the meeting bus without any audio: status() hands back whatever record the test
// last wrote into the shared cell, so a test steers the worker by writing that cell while the
// worker keeps reading it.
class ControlMeetingBus final : public MeetingBusCapture {
public:
    explicit ControlMeetingBus(std::shared_ptr<Guarded<MeetingAudioStatus>> status) : status_(std::move(status)) {}
    // The guard lives until the end of this return statement, so the record is copied out while
    // the lock is still held and the caller never sees half of a write made by the test.
    MeetingAudioStatus status() const override { return *status_->lock_recover().guard; }

private:
    std::shared_ptr<Guarded<MeetingAudioStatus>> status_;
};

struct ControlFixture : test::ListenHarness {
    // A healthy record to start from: no error, no interruptions, ready. The fixture and each
    // capture share the cell, so a write through `bus` reaches a capture that the worker already
    // owns.
    std::shared_ptr<Guarded<MeetingAudioStatus>> bus =
        std::make_shared<Guarded<MeetingAudioStatus>>(MeetingAudioStatus{std::nullopt, 0, true});

    ControlFixture() {
        // The lambda keeps a pointer to this fixture. Tests therefore declare the fixture before
        // the control handle: locals are destroyed in reverse order, so the handle goes first and
        // the fixture is still there for it.
        context.start_meeting_bus = [this](BusReopenContext) -> Result<std::unique_ptr<MeetingBusCapture>, std::string> {
            return std::unique_ptr<MeetingBusCapture>(std::make_unique<ControlMeetingBus>(bus));
        };
    }
};

// Sends three requests without waiting in between. Only the last may decide the final status,
// though the middle one names a different source and the first asks for the same source as the
// last.
TEST(SourceControl, ThreeQuickRequestsEndInTheLast) {
    ControlFixture f;
    f.host.script("sleep 20000\n");
    auto control = start_source_control(AudioSource{OffSource{}}, f.context);
    ASSERT_TRUE(control) << control.error();
    const AudioSource meet{RunningAppSource{5, "/opt/meet/meet", "Meet", 4242}};
    const auto a = source_control_request(**control, AudioSource{SystemSource{}});
    const auto b = source_control_request(**control, meet);
    const auto c = source_control_request(**control, AudioSource{SystemSource{}});
    ASSERT_TRUE(a && b && c);
    // Requests are numbered from 1 in the order they are made, so the third gets 3 although its
    // source equals that of the first.
    EXPECT_EQ(*a, 1u);
    EXPECT_EQ(*c, 3u);
    // C shows as requested at once.
    const SourceStatus requested = source_status_snapshot(**control);
    EXPECT_EQ(requested.selection, 3u);
    EXPECT_EQ(requested.source, AudioSource{SystemSource{}});
    // Waiting for ready alone is enough: the status already carries selection 3, and records of
    // older selections are dropped on publishing.
    ASSERT_TRUE(test::wait_until([&] { return source_status_snapshot(**control).ready; }));
    const SourceStatus final_status = source_status_snapshot(**control);
    EXPECT_EQ(final_status.selection, 3u);
    EXPECT_EQ(final_status.error, std::nullopt);
    // Being replaced by a newer request is not an interruption, so the count stays at zero after
    // two sources were overtaken.
    EXPECT_EQ(final_status.interruptions, 0u);
    // Releasing the handle stops the running host before it returns.
    ASSERT_TRUE(test::wait_until([&] { return !f.host.runs().empty(); }));
    // The run list is copied before the handle is released, because the process id of the last run
    // is needed afterwards to see that the process has gone.
    const auto runs = f.host.runs();
    control->reset();
    EXPECT_TRUE(test::FakeAudioHost::gone(runs.back().pid));
}

// Publishes four records and expects two to count. With the current selection at 4, the first is
// news, the second repeats it, the third belongs to selection 3 and the fourth brings an error.
TEST(SourceControl, PublishingChangesNothingForOldSelectionsOrIdenticalRecords) {
    Guarded<SourceStatus> status{SourceStatus{AudioSource{OffSource{}}, std::nullopt, 0, 0, 0, false}};
    // The stored record still says selection 0 here. What decides whether a record is accepted is
    // this current number, not the one already stored.
    std::atomic<std::uint64_t> selection{4};
    test::StderrCapture err;
    publish_source_status(status, selection, {AudioSource{SystemSource{}}, std::nullopt, 4, 0, 0, true});
    // Differs from the record before it only in its revision, 99. The revision does not count as
    // news, so no line is written and nothing is stored.
    publish_source_status(status, selection, {AudioSource{SystemSource{}}, std::nullopt, 4, 0, 99, true});
    // Carries selection 3 while 4 is current. A late record from an overtaken source must not
    // replace the status of the newer one, even though its contents differ.
    publish_source_status(status, selection, {AudioSource{OffSource{}}, std::nullopt, 3, 0, 0, false});
    // The quotes and the backslash in the error check the escaping: each must come out with a
    // backslash before it, so that the record stays on one readable line.
    publish_source_status(status, selection,
                          {AudioSource{SystemSource{}}, std::string("say \"hi\" \\ now"), 4, 1, 0, false});
    err.restore();
    EXPECT_EQ(err.text(),
              "ORVANE_SOURCE_STATE selection=4 source=system ready=true error=None\n"
              "ORVANE_SOURCE_STATE selection=4 source=system ready=false error=Some(\"say \\\"hi\\\" \\\\ now\")\n");
    const SourceStatus stored = *status.lock_recover().guard;
    // The revision is counted by publishing itself and goes up once for each accepted record: 0,
    // then 1 for the first and 2 for the fourth. The 99 passed in above never shows up.
    EXPECT_EQ(stored.revision, 2u);
    EXPECT_EQ(stored.interruptions, 1u);
}

// A slow first start used to leave the worker running without a handle: the UI could never
// switch or stop that capture and exit never reaped its child.
TEST(SourceControl, SlowFirstStartKeepsItsHandleAndTheNextRequestWorks) {
    ControlFixture f;
    f.host.script("sleep 20000\n");
    // The first start holds until the test lets it go, so it outlasts the start's wait however
    // slow the machine is.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Both flags are shared pointers that the lambda copies, so they stay valid on the worker's
    // thread for as long as the worker can still call it.
    auto first_start_done = std::make_shared<std::atomic<bool>>(false);
    // Replaces the fixture's quick start with one that blocks. It must be set before
    // start_source_control gets the context, since the worker's first pass already calls it.
    f.context.start_meeting_bus = [this_bus = f.bus, release,
                                   first_start_done](BusReopenContext) -> Result<std::unique_ptr<MeetingBusCapture>, std::string> {
        (void)test::wait_until([&] { return release->load(); }, 60s);
        first_start_done->store(true);
        return std::unique_ptr<MeetingBusCapture>(std::make_unique<ControlMeetingBus>(this_bus));
    };
    // The wait is cut to 200 ms while the meeting bus start is held by `release`, so the wait must
    // run out first. A handle has to come back all the same.
    auto control = start_source_control(AudioSource{MeetingBusSource{}}, f.context, 200ms);
    ASSERT_TRUE(control) << control.error();
    EXPECT_FALSE(first_start_done->load()) << "the start waited for the first start to end";
    release->store(true);
    // The request may arrive while the worker is still inside the slow start. It has to be kept
    // and served afterwards, not lost.
    const auto next = source_control_request(**control, AudioSource{SystemSource{}});
    ASSERT_TRUE(next);
    ASSERT_TRUE(test::wait_until([&] {
        // One snapshot serves both checks. Two separate snapshots could pair the selection of one
        // record with the ready flag of another.
        const auto status = source_status_snapshot(**control);
        return status.selection == *next && status.ready;
    }));
    EXPECT_EQ(source_status_snapshot(**control).source, AudioSource{SystemSource{}});
}

// The counterpart to the slow start: a worker that is merely late still yields a handle, but one
// that has ended yields an error, since nobody would be left to answer requests.
TEST(SourceControl, WorkerThatEndsBeforeItsFirstPassIsReported) {
    ControlFixture f;
    f.context.start_meeting_bus = [](BusReopenContext) -> Result<std::unique_ptr<MeetingBusCapture>, std::string> {
        panic("meeting bus start broke");
    };
    // The panic writes its own report to stderr. Capturing it keeps that expected report out of
    // the test's output.
    test::StderrCapture err;
    const auto control = start_source_control(AudioSource{MeetingBusSource{}}, f.context);
    err.restore();
    ASSERT_FALSE(control);
    EXPECT_EQ(control.error(), "source control exited during initialization");
}

TEST(SourceControl, MeetingBusStatusIsFollowedOnEveryPass) {
    ControlFixture f;
    auto control = start_source_control(AudioSource{MeetingBusSource{}}, f.context);
    ASSERT_TRUE(control);
    // No polling is needed here: the start waits for the first pass, so the bus's ready record is
    // already in the status when the handle comes back.
    EXPECT_TRUE(source_status_snapshot(**control).ready);
    *f.bus->lock_recover().guard = MeetingAudioStatus{std::string("meeting bus endpoint lost; reconnecting"), 1, false};
    // The count, the error and the ready flag come from the bus record. The worker has to pick
    // them up with no new request, only by reading the bus again.
    ASSERT_TRUE(test::wait_until([&] { return source_status_snapshot(**control).interruptions == 1; }));
    EXPECT_EQ(source_status_snapshot(**control).error, "meeting bus endpoint lost; reconnecting");
    *f.bus->lock_recover().guard = MeetingAudioStatus{std::nullopt, 1, true};
    ASSERT_TRUE(test::wait_until([&] { return source_status_snapshot(**control).ready; }));
    const auto off = source_control_request(**control, AudioSource{OffSource{}});
    ASSERT_TRUE(off);
    ASSERT_TRUE(test::wait_until([&] {
        const auto status = source_status_snapshot(**control);
        // A new selection starts with a clean count: the one interruption of the meeting bus must
        // not carry over to the next source.
        return status.selection == *off && status.interruptions == 0;
    }));
    // Off has nothing to capture, so it never counts as ready, even when the switch to it went
    // well.
    EXPECT_FALSE(source_status_snapshot(**control).ready);
}

TEST(SourceControl, HostEndingOnItsOwnTurnsTheStatusInterruptedWithOneStopAndTheNotice) {
    ControlFixture f;
    f.host.script("sleep 20000\n");
    auto control = start_source_control(AudioSource{OffSource{}}, f.context);
    ASSERT_TRUE(control);
    // Sets the script for the host that the next request starts. It ends by itself after a short
    // while, and even exit status 0 counts as an interruption because nobody asked it to stop.
    f.host.script("sleep 300\nexit 0\n");
    test::StderrCapture err;
    const auto selection = source_control_request(**control, AudioSource{SystemSource{}});
    ASSERT_TRUE(selection);
    ASSERT_TRUE(test::wait_until([&] { return source_status_snapshot(**control).interruptions == 1; }));
    const std::string expected = "ORVANE_SOURCE_STATE selection=" + std::to_string(*selection) +
                                 " source=system ready=false error=Some(\"对方音频采集已中断；请重新选择来源或检查权限\")\n";
    // Waits for the line instead of comparing at once, since the status and its line need not
    // become visible at the same moment.
    EXPECT_TRUE(err.wait_for(expected));
    err.restore();
    // The list must hold exactly one entry: a second stop for the same ended host would show up as
    // another element.
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{1});
    ASSERT_TRUE(test::wait_until([&] { return f.posted_count() == 1; }));
    // The notice is posted as work and not shown from the worker's thread, so `notices` stays
    // empty until the test runs the posted work itself.
    f.run_posted();
    EXPECT_EQ(f.notices, std::vector<std::string>{"interrupted"});
    // It stays interrupted until the next request.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(source_status_snapshot(**control).interruptions, 1u);
    EXPECT_FALSE(source_status_snapshot(**control).ready);
}

// A bus that reports a healthy state until the flag is set and then panics inside status(). The
// panic happens on the worker's thread, as that is where the status is read, and so it ends the
// worker.
class BreakingBus final : public MeetingBusCapture {
public:
    explicit BreakingBus(std::shared_ptr<std::atomic<bool>> broken) : broken_(std::move(broken)) {}
    MeetingAudioStatus status() const override {
        if (broken_->load()) panic("meeting bus status broke");
        return {std::nullopt, 0, true};
    }

private:
    std::shared_ptr<std::atomic<bool>> broken_;
};

TEST(SourceControl, RequestToAWorkerThatHasEndedSaysSo) {
    ControlFixture f;
    auto broken = std::make_shared<std::atomic<bool>>(false);
    f.context.start_meeting_bus = [broken](BusReopenContext) -> Result<std::unique_ptr<MeetingBusCapture>, std::string> {
        return std::unique_ptr<MeetingBusCapture>(std::make_unique<BreakingBus>(broken));
    };
    auto control = start_source_control(AudioSource{MeetingBusSource{}}, f.context);
    ASSERT_TRUE(control);
    test::StderrCapture err;
    // The flag is set only once the start has succeeded, so a later pass breaks and not the first
    // one. The capture is already running by then, or the panic line could be missed.
    broken->store(true);
    ASSERT_TRUE(err.wait_for("ORVANE_PANIC thread=orvane-source-control message=meeting bus status broke"));
    // The worker's end releases its request receiver; then requests find nobody.
    ASSERT_TRUE(test::wait_until([&] {
        // The panic line appears before the worker has fully ended, so a request may still be
        // accepted for a moment. Polling goes on until one is refused with the closed error.
        const auto answer = source_control_request(**control, AudioSource{OffSource{}});
        return !answer && answer.error() == "source control worker closed";
    }));
}

}  // namespace
}  // namespace orvane::workers
