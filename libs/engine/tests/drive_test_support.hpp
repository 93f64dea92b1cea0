// A scripted service session and a drive fixture that runs everything on one io_context polled
// by the test thread, with a manual clock and a seeded pick, so every race is decided by the
// test and runs the same way every time.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "orvane/core/channel.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/engine/drive_loop.hpp"
#include "orvane/engine/engine_clock.hpp"
#include "orvane/providers/session.hpp"

namespace orvane::testing {

// What the scripted session does and what it saw. Shared between the session (owned by the
// drive) and the test; everything runs on the test thread.
struct SessionScript {
    ProviderKind kind = ProviderKind::QwenLiveTranslate;

    // Behaviour.
    bool hold_start = false;                   // each start waits until release_start()
    bool panic_in_start = false;               // the start panics (after any hold)
    std::deque<EngineError> start_errors;      // the next starts fail with these, in order
    std::optional<EngineError> send_error;     // every send_audio fails with it
    std::function<void(const AudioChunk&)> on_send;  // runs inside send_audio, after recording
    // On mark_closing: queue these events, then let go of the event sender.
    bool finish_on_mark_closing = false;
    std::vector<ProviderEvent> closing_events = {ProviderEvent::closed()};

    // Record.
    int starts = 0;
    int starts_cancelled = 0;
    int mark_closing_calls = 0;
    std::vector<StartRequest> requests;
    std::vector<AudioChunk> sent;
    std::optional<ProviderEventSender> events;  // the running start's sender

    Channel<int> gate{8};

    void release_start() { ASSERT_TRUE(gate.try_send(1).has_value()); }

    // Queues an event as the service would; fails the test when the drive's channel is gone.
    void emit(ProviderEvent event) {
        ASSERT_TRUE(events.has_value()) << "no running start";
        EXPECT_TRUE(events->try_send(std::move(event)).has_value());
    }
    // The session lets go of its sender without a final event.
    void drop_events() { events.reset(); }
};

class ScriptedSession final : public ProviderSession {
public:
    explicit ScriptedSession(std::shared_ptr<SessionScript> script) : script_(std::move(script)) {}

    ProviderKind kind() const noexcept override { return script_->kind; }

    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest request,
                                                                          ProviderEventSender events) override {
        return run_start(script_, std::move(request), std::move(events));
    }

    Status<EngineError> send_audio(AudioChunk chunk) override {
        script_->sent.push_back(chunk);
        if (script_->on_send) script_->on_send(chunk);
        if (script_->send_error) return fail(*script_->send_error);
        return {};
    }

    void mark_closing() override {
        ++script_->mark_closing_calls;
        if (!script_->finish_on_mark_closing || !script_->events) return;
        for (const auto& event : script_->closing_events) (void)script_->events->try_send(event);
        script_->events.reset();
    }

private:
    static boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> run_start(
        std::shared_ptr<SessionScript> script, StartRequest request, ProviderEventSender events) {
        ++script->starts;
        script->requests.push_back(std::move(request));
        if (script->hold_start) {
            Channel<int> gate = script->gate;
            auto released = co_await gate.receive();
            if (!released) {
                ++script->starts_cancelled;
                co_return fail(EngineError::provider("start cancelled"));
            }
        }
        if (script->panic_in_start) panic("session start broke");
        if (!script->start_errors.empty()) {
            EngineError error = std::move(script->start_errors.front());
            script->start_errors.pop_front();
            co_return fail(std::move(error));
        }
        script->events = std::move(events);
        co_return session_audio_format(script->kind);
    }

    std::shared_ptr<SessionScript> script_;
};

inline CaptureChunk mono_chunk(std::vector<float> samples, std::uint32_t rate, std::uint8_t source_kind = 0) {
    CaptureChunk chunk;
    chunk.samples = std::move(samples);
    chunk.channels = 1;
    chunk.source_kind = source_kind;
    chunk.sample_rate = rate;
    return chunk;
}

// Samples whose 16-bit values are exact: value / 32767.
inline std::vector<float> pcm_values(std::size_t count, std::int16_t value) {
    return std::vector<float>(count, static_cast<float>(value) / 32767.0f);
}

inline bool all_zero(const AudioChunk& chunk) {
    for (const auto byte : chunk.bytes()) {
        if (byte != 0) return false;
    }
    return true;
}

// One drive and its peers. Build the inputs, change what the case needs, then start.
class DriveFixture {
public:
    explicit DriveFixture(ProviderKind kind = ProviderKind::QwenLiveTranslate, bool other_side = false,
                          std::size_t capture_capacity = 128)
        : capture(make_channel<CaptureChunk>(capture_capacity)) {
        script->kind = kind;
        inputs.emplace(DriveInputs{ProviderStream(kind, other_side), std::move(capture.receiver),
                                   std::move(placeholder.receiver), stop.receiver,
                                   std::make_unique<ScriptedSession>(script),
                                   StartRequest{"en", std::string("zh"), false}, playback.sender, captions.sender});
    }

    DriveOptions options() {
        DriveOptions made{clock, seed};
        made.on_stall = [this](bool stalled) { stalls.push_back(stalled); };
        return made;
    }

    void start_translation(std::string id = "stream-1") {
        spawn(drive_translation(take_inputs(), std::move(id), bills.sender, options()));
    }
    void start_output() { spawn(drive_output(take_inputs(), options())); }

    // Runs every handler that is ready, until nothing is left to run.
    void run() {
        ctx->restart();
        while (ctx->poll() > 0) {
        }
    }
    void advance(std::chrono::steady_clock::duration step) {
        clock->advance(step);
        run();
    }
    void request_stop() {
        stop.sender.send(true);
        run();
    }
    // Terminal Asio cancellation of the drive's task.
    void cancel() {
        cancel_signal.emit(boost::asio::cancellation_type::terminal);
        run();
    }

    bool finished() const { return result.has_value(); }
    const DriveResult& outcome() const { return *result; }
    std::string error_text() const {
        if (!result || result->has_value()) return {};
        return result->error().display();
    }

    // The final bills; a connected stream's interim bills before them are passed over.
    std::vector<StreamBill> take_bills() {
        std::vector<StreamBill> all;
        while (auto bill = bills.receiver.try_receive()) {
            if (!bill->interim) all.push_back(std::move(*bill));
        }
        return all;
    }

    std::shared_ptr<SessionScript> script = std::make_shared<SessionScript>();
    std::shared_ptr<ManualEngineClock> clock = ManualEngineClock::create();
    std::uint64_t seed = 7;
    Watch<bool> stop = make_watch(false);
    ChannelEnds<CaptureChunk> capture;
    ChannelEnds<ProviderEvent> placeholder = make_channel<ProviderEvent>(1);
    ChannelEnds<PlaybackItem> playback = make_channel<PlaybackItem>(64);
    ChannelEnds<CaptionItem> captions = make_channel<CaptionItem>(128);
    ChannelEnds<StreamBill> bills = make_unbounded_channel<StreamBill>();
    std::optional<DriveInputs> inputs;
    std::optional<DriveResult> result;
    // What the drive told of the service's stalls, in order.
    std::vector<bool> stalls;
    std::exception_ptr escaped;
    std::unique_ptr<boost::asio::io_context> ctx = std::make_unique<boost::asio::io_context>();
    boost::asio::cancellation_signal cancel_signal;

private:
    DriveInputs take_inputs() {
        DriveInputs taken = std::move(*inputs);
        inputs.reset();
        return taken;
    }

    static boost::asio::awaitable<void> store(boost::asio::awaitable<DriveResult> drive,
                                              std::optional<DriveResult>* result) {
        DriveResult outcome = co_await std::move(drive);
        result->emplace(std::move(outcome));
    }

    void spawn(boost::asio::awaitable<DriveResult> drive) {
        boost::asio::co_spawn(*ctx, store(std::move(drive), &result),
                              boost::asio::bind_cancellation_slot(
                                  cancel_signal.slot(), [this](std::exception_ptr error) { escaped = error; }));
        run();
    }
};

}  // namespace orvane::testing
