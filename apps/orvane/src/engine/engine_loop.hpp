// The engine loop: the one task on the engine thread that executes the session commands of a
// meeting. It starts and stops the two directions' tasks, forwards the microphone to "I speak",
// keeps the session's caption log, files every stream's bill in the archive and reports to the
// window by posting steps to the UI event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "engine/direction_tasks.hpp"
#include "engine/engine_ui.hpp"
#include "orvane/api/direction.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/audio/speak_monitor.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/engine/engine_clock.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "orvane/providers/session.hpp"
#include "bindings/voices/qwen_voice.hpp"
#include "bindings/shared_settings.hpp"
#include "settings/settings.hpp"

namespace orvane {

// Capacity of the "I speak" forward channel: 5.12 s of 20 ms blocks, so a service that takes a
// few seconds to connect loses nothing of what the user says meanwhile. It stays below what a
// session's writer may hold once the backlog is sent (128 frames of at least 80 ms).
inline constexpr std::size_t kMicrophoneForwardCapacity = 256;
inline constexpr std::size_t kDirectionAudioCapacity = 64;
// At exit: the direction tasks get this long to end before they are aborted...
inline constexpr std::chrono::seconds kShutdownTaskWait{7};
// ...and bills of streams still open are awaited until this long after the exit signal.
inline constexpr std::chrono::seconds kShutdownBillWait{8};

// A failure of a route builder or the voice resolution: a text for the user (redacted by the
// engine before it is shown).
using RouteResult = Result<std::unique_ptr<ProviderSession>, std::string>;

// What the session account watch of a started session gets.
struct AccountWatchRequest {
    bool personal_api = false;
    Direction direction = Direction::Speak;
    SequenceCounter counter;
    std::uint64_t sequence = 0;
    // Changes (to true, or closes) when the session ends.
    WatchReceiver<bool> stop;
    // Reports a refusal as a start failure of this session (dropped once it is stale).
    std::function<void(std::string)> report_failure;
};

// The operations of other parts that a start uses. The program wires the account client, the
// route builders and the session factory in; tests give doubles. Every member must be set
// unless its comment says otherwise. Called on the engine thread only. A member added here is
// added to empty_engine_services too, which the program's test holds to "none empty".
struct EngineServices {
    // Whether the account client has a service address; without one every start fails.
    std::function<bool()> service_configured;
    // A copy of the access token while signed in and usable; none otherwise.
    std::function<std::optional<std::string>()> usable_access_token;
    // The relay WebSocket address for a service path name ("doubao", "gemini", "openai",
    // "qwen"), or an error text.
    std::function<Result<std::string, std::string>(std::string_view path_name)> relay_url_for_provider;
    // The session's voice for the provider (called with the settings lock held); empty: the
    // program's own resolve_qwen_voice.
    std::function<Result<VoiceSelection, std::string>(ProviderKind, const Settings&, const ProviderKeys&)>
        resolve_qwen_voice;
    // The service's session object (personal keys).
    std::function<std::unique_ptr<ProviderSession>(ProviderKind, const ProviderKeys&, const SessionOptions&)>
        open_provider_session;
    // The personal-key route around a session, for `mode` "meeting".
    std::function<RouteResult(std::unique_ptr<ProviderSession>, std::string_view mode)> personal_route_config;
    // The managed route: the session through the relay, on the preferred node.
    std::function<RouteResult(ProviderKind, const ProviderKeys&, const SessionOptions&, NodePreference)>
        managed_route_config;
    // The account and admission checks around either route's session; a refused start raises
    // `refusal`.
    std::function<RouteResult(std::unique_ptr<ProviderSession>, bool personal_api, ProviderKind,
                              bool personal_key_configured, std::shared_ptr<const PreparedManagedRoute> admission,
                              AdmissionRefusal refusal)>
        managed_route_config_for_engine;
    // The session account watch, started detached on the engine's runtime for every started
    // session; may be empty (no watch).
    std::function<boost::asio::awaitable<void>(AccountWatchRequest)> account_watch;
    // A new random version-4 UUID as text; empty: the system's random source.
    std::function<std::string()> new_stream_id;
};

// The names of the members of `services` that are empty, in declaration order.
std::vector<std::string_view> empty_engine_services(const EngineServices& services);

// The loop's state from start-up. Shared values are reference-counted; the loop holds them
// until it ends.
struct EngineLoopInputs {
    // The command channel's shared side (both counters, the generation, both playback queues)
    // and its receiving end.
    std::optional<SessionCommands> commands;
    std::optional<ChannelReceiver<SessionCommandEnvelope>> command_receiver;
    // The microphone's 20 ms blocks with their capture instants and gates, as the microphone
    // capture sends them.
    std::optional<ChannelReceiver<CaptureChunk>> microphone_chunks;
    // Changes when the program exits (its closing counts too).
    std::optional<WatchReceiver<bool>> shutdown;
    // May be null (no self-monitor).
    std::shared_ptr<SpeakMonitor> speak_monitor;
    std::shared_ptr<CaptureSender> listen_capture;
    // The meeting's language choice, stamped on every caption row.
    SharedMeetingPair languages;
    SharedPersonalApi personal_api;
    SharedProviderKeys provider_keys;
    SharedSettings settings;
    // Null when the archive could not be loaded.
    std::shared_ptr<SharedArchive> archive;
    std::shared_ptr<EngineUi> ui;
    EngineServices services;
    // Time of the loop and of its drives; the system clocks by default.
    std::shared_ptr<const EngineClock> clock = system_engine_clock();
    // Seeds the loop's fair choice among ready sources; none draws a seed.
    std::optional<std::uint64_t> seed;
};

// Runs the loop on the calling coroutine's executor (the engine thread's single-threaded
// runtime) from start-up until its shutdown sequence has finished. Prints
// "ORVANE_ENGINE loop=running" on standard output first. Panics when an input is missing.
boost::asio::awaitable<void> run_engine_loop(EngineLoopInputs inputs);

// A session that reports its start: once the inner start succeeds it prints
// "ORVANE_START phase=ready direction=D elapsed_ms=N mark_ms=M" on standard error and sends
// (sequence, direction) on `ready`. Audio and closing pass through unchanged.
class ReadyReportingSession final : public ProviderSession {
public:
    ReadyReportingSession(std::unique_ptr<ProviderSession> inner, ChannelSender<ReadyEvent> ready,
                          std::uint64_t sequence, Direction direction, std::shared_ptr<const EngineClock> clock);

    ProviderKind kind() const noexcept override { return inner_->kind(); }
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest request,
                                                                          ProviderEventSender events) override;
    Status<EngineError> send_audio(AudioChunk chunk) override { return inner_->send_audio(std::move(chunk)); }
    void mark_closing() override { inner_->mark_closing(); }

private:
    std::unique_ptr<ProviderSession> inner_;
    ChannelSender<ReadyEvent> ready_;
    std::uint64_t sequence_;
    Direction direction_;
    std::shared_ptr<const EngineClock> clock_;
};

// The process-wide start mark: the instant on `clock` at which it was first asked for (by the
// first ready line or the first start click). Any thread.
std::chrono::steady_clock::time_point shared_start_mark(const EngineClock& clock);

// A new random version-4 UUID as text, from the archive's random source: the program's stream ids.
std::string random_uuid_text();

// "Speak" / "Listen", as the loop's lines print a direction.
std::string_view direction_debug_name(Direction direction);

}  // namespace orvane
