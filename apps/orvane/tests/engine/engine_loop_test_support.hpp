// The engine loop on one io_context polled by the test thread, with a manual clock, a seeded
// choice, scripted service sessions, recording route builders and a recording window, so every
// race is decided by the test and runs the same way every time.
#pragma once

#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "drive_test_support.hpp"
#include "engine/engine_loop.hpp"
#include "engine_test_support.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/core/panic.hpp"

namespace orvane::testing {

// What the window was asked to do, in order.
class RecordingWindow final : public EngineWindow {
public:
    void show_session_start_failure(const std::string& text) override { start_failures.push_back(text); }
    void show_connection_failure(const std::string& text, ui::SessionFailureCause cause) override {
        connection_failures.push_back(text);
        connection_failure_causes.push_back(cause);
    }
    void show_access_refusal(const std::string& text) override { access_refusals.push_back(text); }
    void mark_session_started() override { ++sessions_started; }
    void show_service_stall(bool stalled) override { stalls.push_back(stalled); }
    void show_microphone_level(const std::string& text, float level) override {
        levels.push_back({text, level});
    }
    void apply_live_captions(const LiveCaptions& captions) override { live_captions.push_back(captions); }
    void refresh_history_view() override { ++history_refreshes; }
    void show_archive_save_state(bool) override { ++archive_state_reports; }

    struct Level {
        std::string text;
        float level = 0.0f;
    };
    std::vector<std::string> start_failures;
    std::vector<std::string> connection_failures;
    std::vector<ui::SessionFailureCause> connection_failure_causes;
    std::vector<std::string> access_refusals;
    int sessions_started = 0;
    std::vector<bool> stalls;
    std::vector<Level> levels;
    std::vector<LiveCaptions> live_captions;
    int history_refreshes = 0;
    int archive_state_reports = 0;
};

// Holds the posted steps until the test lets the "UI thread" run them. Posting is thread-safe,
// as the engine thread posts; `posted` is read by tests that run the loop on their own thread.
class RecordingUi final : public EngineUi {
public:
    void post(Step step) override {
        std::lock_guard lock(mutex_);
        posted.push_back(std::move(step));
    }

    // Runs every step posted so far against `window`.
    void deliver(EngineWindow& window) {
        std::vector<Step> steps;
        {
            std::lock_guard lock(mutex_);
            steps = std::move(posted);
            posted.clear();
        }
        for (auto& step : steps) step(window);
    }

    std::vector<Step> posted;

private:
    std::mutex mutex_;
};

// The route builders and the session factory: every session made is a ScriptedSession with a
// script of its own, kept in `sessions` in the order they were made.
struct RecordingServices {
    bool configured = true;
    std::optional<std::string> token = std::string("access-token");
    std::optional<std::string> voice_error;
    std::optional<std::string> relay_error;
    std::optional<std::string> route_error;
    // The admission around each session refuses its start (raises its flag; the script's start
    // error stands for the refusal's text).
    bool admission_refuses = false;
    // Applied to each new script before the session starts.
    std::function<void(SessionScript&)> prepare;

    std::vector<std::shared_ptr<SessionScript>> sessions;
    std::vector<SessionOptions> options;  // as each session was built
    std::vector<std::string> routes;      // "personal" or "managed", per session
    std::vector<AccountWatchRequest> watches;
    // The refusal flag each session's admission was given, per session.
    std::vector<AdmissionRefusal> refusals;
    int stream_ids = 0;

    std::unique_ptr<ProviderSession> make(ProviderKind kind, const SessionOptions& built) {
        auto script = std::make_shared<SessionScript>();
        script->kind = kind;
        if (prepare) prepare(*script);
        sessions.push_back(script);
        options.push_back(built);
        return std::make_unique<ScriptedSession>(script);
    }

    EngineServices services() {
        EngineServices s;
        s.service_configured = [this] { return configured; };
        s.usable_access_token = [this] { return token; };
        s.relay_url_for_provider = [this](std::string_view path) -> Result<std::string, std::string> {
            if (relay_error) return fail(*relay_error);
            return "wss://relay.test/v1/proxy/" + std::string(path);
        };
        s.resolve_qwen_voice = [this](ProviderKind kind, const Settings& settings,
                                      const ProviderKeys& keys) -> Result<VoiceSelection, std::string> {
            if (voice_error) return fail(*voice_error);
            return resolve_qwen_voice(kind, settings, keys);
        };
        s.open_provider_session = [this](ProviderKind kind, const ProviderKeys&, const SessionOptions& built) {
            routes.push_back("personal");
            return make(kind, built);
        };
        s.personal_route_config = [](std::unique_ptr<ProviderSession> session, std::string_view) -> RouteResult {
            return session;
        };
        s.managed_route_config = [this](ProviderKind kind, const ProviderKeys&, const SessionOptions& built,
                                        NodePreference) -> RouteResult {
            routes.push_back("managed");
            return make(kind, built);
        };
        s.managed_route_config_for_engine = [this](std::unique_ptr<ProviderSession> session, bool, ProviderKind, bool,
                                                   std::shared_ptr<const PreparedManagedRoute>,
                                                   AdmissionRefusal refusal) -> RouteResult {
            if (route_error) return fail(*route_error);
            if (admission_refuses) refusal->store(true);
            refusals.push_back(std::move(refusal));
            return session;
        };
        s.account_watch = [this](AccountWatchRequest request) -> boost::asio::awaitable<void> {
            watches.push_back(request);
            co_return;
        };
        s.new_stream_id = [this] { return "stream-" + std::to_string(++stream_ids); };
        return s;
    }
};

// A 20 ms block of mono samples at `rate`, captured at `at`.
inline CaptureChunk microphone_block(std::vector<float> samples, std::uint32_t rate,
                                     std::chrono::steady_clock::time_point at) {
    CaptureChunk block;
    block.samples = std::move(samples);
    block.captured_at = at;
    block.sample_rate = rate;
    block.channels = 1;
    return block;
}

class EngineLoopFixture {
public:
    EngineLoopFixture() {
        auto ends = SessionCommands::create(32, speak_queue, listen_queue);
        commands.emplace(ends.commands);
        command_receiver.emplace(std::move(ends.receiver));
    }

    ~EngineLoopFixture() {
        // Coroutines still suspended are destroyed with the context, before the channels and
        // cells they refer to.
        ctx.reset();
    }

    // Starts the loop on the test's context; `archive` stays null unless a test made one.
    void start() {
        boost::asio::co_spawn(*ctx, run_to_end(make_inputs(), &finished),
                              [this](std::exception_ptr error) { escaped = error; });
        run();
    }

    // The loop's inputs, once: the channel ends move into them.
    EngineLoopInputs make_inputs() {
        EngineLoopInputs inputs;
        inputs.commands = *commands;
        inputs.command_receiver.emplace(std::move(*command_receiver));
        command_receiver.reset();
        inputs.microphone_chunks.emplace(std::move(microphone.receiver));
        inputs.shutdown.emplace(shutdown.sender.subscribe());
        inputs.speak_monitor = speak_monitor;
        inputs.listen_capture = listen_capture;
        inputs.languages = languages;
        inputs.personal_api = personal_api;
        inputs.provider_keys = provider_keys;
        inputs.settings = settings;
        inputs.archive = archive;
        inputs.ui = ui;
        inputs.services = services.services();
        inputs.clock = clock;
        inputs.seed = seed;
        return inputs;
    }

    void run() {
        ctx->restart();
        while (ctx->poll() > 0) {
        }
        if (escaped) std::rethrow_exception(std::exchange(escaped, nullptr));
    }
    void advance(std::chrono::steady_clock::duration step) {
        clock->advance(step);
        run();
    }
    // Moves time in small steps, so every alarm on the way fires at its own instant.
    void advance_by_steps(std::chrono::steady_clock::duration total, std::chrono::steady_clock::duration step) {
        for (auto done = std::chrono::steady_clock::duration::zero(); done < total; done += step) advance(step);
    }

    std::uint64_t send(SessionCommand command) {
        const Direction direction = command.direction();
        const std::uint64_t sequence = commands->advance_sequence(direction);
        EXPECT_TRUE(commands->send(command, direction, sequence).has_value());
        return sequence;
    }
    std::uint64_t start_direction(Direction direction, ProviderKind provider = ProviderKind::DoubaoAst,
                                  LanguagePair languages = LanguagePair::zh_to_en()) {
        return send(SessionCommand::start(languages, direction, provider));
    }
    std::uint64_t stop_direction(Direction direction) { return send(SessionCommand::stop(direction)); }

    void microphone_send(CaptureChunk block) { ASSERT_TRUE(microphone.sender.try_send(std::move(block)).has_value()); }

    void deliver() { ui->deliver(window); }

    void begin_archive(const TempDir& dir) {
        auto environment = std::make_shared<FakeArchiveEnvironment>();
        environment->uuids = {"11111111111111111111111111111111", "22222222222222222222222222222222"};
        archive_environment = environment;
        auto loaded = Archive::load(dir.path(), environment);
        ASSERT_TRUE(loaded.has_value());
        archive = std::make_shared<SharedArchive>(std::move(*loaded));
    }

    // A meeting record in the archive, made the command channel's archive context; its id.
    std::string begin_meeting_record(const TempDir& dir, std::string provider = "doubao") {
        if (!archive) begin_archive(dir);
        auto record = lock_archive(*archive)->begin_meeting_session(std::move(provider), "zh-en", "zh", "en");
        EXPECT_TRUE(record.has_value());
        commands->set_archive_context(record.value_or(std::string()));
        return record.value_or(std::string());
    }

    std::shared_ptr<ManualEngineClock> clock = ManualEngineClock::create();
    std::uint64_t seed = 11;
    std::shared_ptr<PlaybackQueue> speak_queue = PlaybackQueue::create(48000);
    std::shared_ptr<PlaybackQueue> listen_queue = PlaybackQueue::create(48000);
    std::optional<SessionCommands> commands;
    std::optional<ChannelReceiver<SessionCommandEnvelope>> command_receiver;
    ChannelEnds<CaptureChunk> microphone = make_channel<CaptureChunk>(128);
    Watch<bool> shutdown = make_watch(false);
    std::shared_ptr<SpeakMonitor> speak_monitor;
    std::shared_ptr<CaptureSender> listen_capture = CaptureSender::create(128);
    SharedMeetingPair languages = std::make_shared<Guarded<LanguagePair>>(LanguagePair::zh_to_en());
    SharedPersonalApi personal_api = std::make_shared<Guarded<bool>>(true);
    SharedProviderKeys provider_keys =
        std::make_shared<Guarded<ProviderKeys>>(ProviderKeys{std::string("doubao-key"), {}, {}, {}, {}});
    SharedSettings settings = std::make_shared<Guarded<Settings>>();
    std::shared_ptr<FakeArchiveEnvironment> archive_environment;
    std::shared_ptr<SharedArchive> archive;
    std::shared_ptr<RecordingUi> ui = std::make_shared<RecordingUi>();
    RecordingWindow window;
    RecordingServices services;
    bool finished = false;
    std::exception_ptr escaped;
    std::unique_ptr<boost::asio::io_context> ctx = std::make_unique<boost::asio::io_context>();

private:
    static boost::asio::awaitable<void> run_to_end(EngineLoopInputs inputs, bool* finished) {
        co_await run_engine_loop(std::move(inputs));
        *finished = true;
    }
};

// Polls until `condition` holds, for the tests that run the engine on its own thread against a
// real service peer.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The `index`th 20 ms block of a 440 Hz tone at 0.3, as the microphone delivers it: 48 kHz stereo.
inline CaptureChunk speech_block(std::size_t index) {
    CaptureChunk block;
    block.channels = 2;
    block.sample_rate = 48000;
    block.captured_at = std::chrono::steady_clock::now();
    block.samples.resize(960 * 2);
    for (std::size_t i = 0; i < 960; ++i) {
        const double t = static_cast<double>(index * 960 + i) / 48000.0;
        const auto v = static_cast<float>(0.3 * std::sin(2.0 * 3.14159265358979 * 440.0 * t));
        block.samples[2 * i] = v;
        block.samples[2 * i + 1] = v;
    }
    return block;
}

}  // namespace orvane::testing
