// A venue world for tests: an audio controller over the in-memory library with a venue input
// and four speakers, service sessions the test scripts from its own thread, a manual clock and
// a venue controller whose worker runs sessions against them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "orvane/audio/memory_backend.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/engine/engine_clock.hpp"
#include "orvane/providers/session.hpp"
#include "venue/controller.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::venue::testing {

using namespace std::chrono_literals;

// Speakers on these device ids, without queues (for the device check).
inline std::vector<VenueSpeaker> speakers_on(const std::vector<std::string>& ids) {
    std::vector<VenueSpeaker> list;
    for (const auto& id : ids) list.push_back(VenueSpeaker{id, nullptr});
    return list;
}

// A one-shot latch a blocking step waits on.
class Latch {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits for open(), at most `limit`: a latch never opened ends the test program, naming it.
    void wait(std::chrono::milliseconds limit = orvane::test::kJoinLimit) {
        std::unique_lock lock(mutex_);
        const auto bound = orvane::test::scaled(limit);
        if (!changed_.wait_for(lock, bound, [&] { return open_; })) orvane::test::give_up("a latch to open", bound);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// What one output's service session does and saw; shared between the worker thread and the
// test thread.
struct RemoteScript {
    std::atomic<int> starts{0};
    std::atomic<int> closing{0};
    std::atomic<int> frames{0};
    std::atomic<bool> hold{false};  // each start waits for release()
    std::optional<std::string> fail_text;  // set before the start: the start fails with it
    bool fail_connection_lost = false;     // ... as a lost connection, else as the service's refusal
    Channel<int> gate{8};

    void release() { ASSERT_TRUE(gate.try_send(1).has_value()); }
    bool emit(ProviderEvent event) {
        std::lock_guard lock(mutex);
        if (!events) return false;
        return events->try_send(std::move(event)).has_value();
    }

    std::mutex mutex;
    std::optional<ProviderEventSender> events;
};

class RemoteSession final : public ProviderSession {
public:
    explicit RemoteSession(std::shared_ptr<RemoteScript> script) : script_(std::move(script)) {}
    ProviderKind kind() const noexcept override { return ProviderKind::QwenLiveTranslate; }
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest, ProviderEventSender events) override {
        return run(script_, std::move(events));
    }
    Status<EngineError> send_audio(AudioChunk) override {
        ++script_->frames;
        return {};
    }
    void mark_closing() override { ++script_->closing; }

private:
    static boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> run(std::shared_ptr<RemoteScript> script,
                                                                               ProviderEventSender events) {
        ++script->starts;
        if (script->hold) {
            Channel<int> gate = script->gate;
            if (!co_await gate.receive()) co_return fail(EngineError::provider("start cancelled"));
        }
        if (script->fail_text) {
            co_return fail(script->fail_connection_lost ? EngineError::connection_lost(*script->fail_text)
                                                        : EngineError::provider(*script->fail_text));
        }
        {
            std::lock_guard lock(script->mutex);
            script->events = std::move(events);
        }
        co_return session_audio_format(ProviderKind::QwenLiveTranslate);
    }
    std::shared_ptr<RemoteScript> script_;
};

class VenueWorld {
public:
    static constexpr const char* kInput = "uid:venue_in";

    VenueWorld() {
        audio = MemoryAudio::create();
        audio->set_devices(StreamDirection::Input, {test::device("venue_in", "Venue mixer")});
        audio->set_devices(StreamDirection::Output, {test::device("spk1", "Speaker 1"), test::device("spk2", "Speaker 2"),
                                                     test::device("spk3", "Speaker 3"), test::device("spk4", "Speaker 4")});
        auto spawned = AudioController::spawn_with(audio->factory());
        if (!spawned) ADD_FAILURE() << spawned.error().display();
        controller.emplace(std::move(*spawned));
    }

    // Devices over the in-memory controller, with the test's hooks before the check and
    // before each playback open.
    VenueDevices devices() {
        VenueDevices d;
        auto list = [this](StreamDirection direction) -> Result<std::vector<AudioDevice>, std::string> {
            auto listed = controller->list_devices(direction);
            if (!listed) return fail(listed.error().text);
            return std::move(*listed);
        };
        d.list_inputs = [this, list] {
            if (before_check) before_check();
            return list(StreamDirection::Input);
        };
        d.list_outputs = [list] { return list(StreamDirection::Output); };
        d.open_capture = [this](const std::string& reference, CaptureConsumer consumer) -> Result<StreamHandle, std::string> {
            auto opened = controller->open_capture_stream(DeviceSelector::id(reference.substr(4)), std::move(consumer));
            if (!opened) return fail(opened.error().text);
            return std::move(*opened);
        };
        d.open_playback = [this](const std::string& id,
                                 std::shared_ptr<PlaybackQueue> queue) -> Result<StreamHandle, std::string> {
            if (before_playback_open) before_playback_open(id);
            auto opened = controller->open_output_stream_default(DeviceSelector::id(id), std::move(queue));
            if (!opened) return fail(opened.error().text);
            return std::move(*opened);
        };
        d.output_latency = [this](const StreamHandle& stream) -> Result<std::uint32_t, std::string> {
            auto latency = controller->output_latency(stream);
            if (!latency) return fail(latency.error().text);
            return *latency;
        };
        return d;
    }

    // `make_runtime` empty: the worker's own runtime.
    void start_controller(std::function<std::unique_ptr<boost::asio::io_context>()> make_runtime = {}) {
        VenueEnvironment environment;
        environment.devices = devices();
        environment.clock = clock;
        environment.seed = 7;
        environment.make_runtime = std::move(make_runtime);
        auto created = VenueController::create(std::move(environment));
        ASSERT_TRUE(created) << created.error();
        venue = std::move(*created);
    }

    // A request for `count` outputs on spk1.. with targets en, ja, fr, de; one script each.
    VenueStartRequest request(std::size_t count, std::vector<std::shared_ptr<RemoteScript>>& scripts,
                              std::vector<std::string> keys = {}) {
        static const char* targets[] = {"en", "ja", "fr", "de"};
        scripts.clear();
        VenueStartRequest r;
        r.input_selection = kInput;
        r.personal_keys = std::move(keys);
        for (std::size_t i = 0; i < count; ++i) {
            auto script = std::make_shared<RemoteScript>();
            scripts.push_back(script);
            VenueTargetSettings target{targets[i], std::nullopt, false, ProviderKind::QwenLiveTranslate};
            auto session = std::make_unique<RemoteSession>(script);
            if (i == 0) {
                r.main_device_id = "spk1";
                r.main_target = target;
                r.main_connector = std::move(session);
            } else {
                r.additional_outputs.push_back(VenueOutputStart{"spk" + std::to_string(i + 1), target, std::move(session)});
            }
        }
        return r;
    }

    VenueState state() const { return venue->snapshot(); }

    bool wait_phase(VenuePhase phase, std::chrono::milliseconds limit = 30s) const {
        return test::wait_until([&] { return venue->snapshot().phase == phase; }, limit);
    }

    // Moves the manual clock on in steps until `done` holds (a real-time limit applies).
    bool advance_until(const std::function<bool()>& done, std::chrono::milliseconds step,
                       std::chrono::milliseconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            clock->advance(step);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::shared_ptr<MemoryStream> stream_on(const std::string& id) const {
        for (const auto& stream : audio->streams()) {
            if (stream->device_id() == id) return stream;
        }
        return nullptr;
    }

    std::shared_ptr<MemoryAudio> audio;
    std::optional<AudioController> controller;
    std::shared_ptr<ManualEngineClock> clock = ManualEngineClock::create();
    std::function<void()> before_check;
    std::function<void(const std::string&)> before_playback_open;
    std::unique_ptr<VenueController> venue;
};

}  // namespace orvane::venue::testing
