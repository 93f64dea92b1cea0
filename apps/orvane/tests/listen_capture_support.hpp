// What the "I hear" capture paths meet in their tests: the session command channel, the listen
// capture slot, the fake audio host, and a UI stand-in that collects posted work and notices.
#pragma once

#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_audio_host_support.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/engine/command_channel.hpp"
#include "workers/host_capture.hpp"

namespace orvane::test {

struct ListenHarness {
    FakeAudioHost host;
    SessionCommandEnds ends = SessionCommands::create(32, PlaybackQueue::create(4800), PlaybackQueue::create(4800));
    std::shared_ptr<CaptureSender> sender = CaptureSender::create(128);
    // Reader threads are detached and may still post after a test has ended (a host that is let
    // go keeps its pipes until it exits): they post into this shared inbox, which outlives the
    // harness and drops what arrives once the harness is gone.
    struct Inbox {
        std::mutex mutex;
        std::vector<std::function<void()>> posted;
        bool open = true;
    };
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::mutex& mutex = inbox->mutex;
    std::vector<std::function<void()>>& posted = inbox->posted;
    // "interrupted", "no permission" or "failed", as the UI steps ran.
    std::vector<std::string> notices;
    workers::CaptureContext context;

    ListenHarness() {
        context.host = FakeAudioHost::program();
        context.own_pid = static_cast<std::uint32_t>(::getpid());
        context.sender = sender;
        context.commands = ends.commands;
        context.post_to_ui = post();
        context.show_capture_interrupted = [this] { notices.push_back("interrupted"); };
        context.show_no_permission = [this] { notices.push_back("no permission"); };
        context.show_capture_failed = [this] { notices.push_back("failed"); };
    }

    ~ListenHarness() {
        std::lock_guard lock(inbox->mutex);
        inbox->open = false;
        inbox->posted.clear();
    }
    ListenHarness(const ListenHarness&) = delete;
    ListenHarness& operator=(const ListenHarness&) = delete;

    audio_sources::UiPost post() {
        return [inbox = inbox](std::function<void()> work) {
            std::lock_guard lock(inbox->mutex);
            if (inbox->open) inbox->posted.push_back(std::move(work));
        };
    }
    std::size_t posted_count() {
        std::lock_guard lock(mutex);
        return posted.size();
    }
    // Runs what was posted, as the UI thread would.
    void run_posted() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mutex);
            work.swap(posted);
        }
        for (auto& step : work) step();
    }
    // The sequence numbers of the commands sent so far; each must be a Listen Stop.
    std::vector<std::uint64_t> listen_stops() {
        std::vector<std::uint64_t> sequences;
        while (auto envelope = ends.receiver.try_receive()) {
            EXPECT_EQ(envelope->command, SessionCommand::stop(Direction::Listen));
            sequences.push_back(envelope->sequence);
        }
        return sequences;
    }
};

}  // namespace orvane::test
