// The controller's side of an audio server that goes away and comes back: the library
// context of a lost server is dropped with every stream on it, and a new one is made once the
// server answers on a new connection.
#include <fmt/format.h>

#include "controller_state.hpp"
#include "orvane/core/log.hpp"

namespace orvane::audio_detail {

namespace {

using namespace std::chrono_literals;

constexpr LibraryCode kDeviceUnavailable = -5;
constexpr auto kRetryPause = 250ms;

class EmptyCollection final : public DeviceCollection {
public:
    std::span<const BackendDeviceInfo> devices() const noexcept override { return {}; }
};

class AbsentServerBackend final : public AudioBackend {
public:
    std::string backend_id() const override { return "none"; }
    Result<std::unique_ptr<DeviceCollection>, LibraryCode> enumerate_devices(StreamDirection) override {
        return std::unique_ptr<DeviceCollection>(std::make_unique<EmptyCollection>());
    }
    Result<std::uint32_t, LibraryCode> preferred_sample_rate() override { return fail(kDeviceUnavailable); }
    Result<std::uint32_t, LibraryCode> min_latency(const StreamParams&) override { return fail(kDeviceUnavailable); }
    Result<std::unique_ptr<BackendStream>, LibraryCode> stream_init(std::string_view, StreamDirection, const void*,
                                                                    const StreamParams&, std::uint32_t,
                                                                    StreamCallbacks&) override {
        return fail(kDeviceUnavailable);
    }
};

// Every stream of the old context ends as its device would: marked device-changed first, so
// its holders see it ended, then closed one at a time (a close may release handles that close
// others right here).
void end_every_stream(ControllerState& state) {
    for (auto& [id, stream] : state.streams) stream->mark_device_lost();
    while (!state.streams.empty()) {
        auto node = state.streams.extract(state.streams.begin());
        node.mapped()->close();
    }
}

}  // namespace

std::unique_ptr<AudioBackend> absent_server_backend() { return std::make_unique<AbsentServerBackend>(); }

void follow_audio_server(ControllerState& state) {
    if (!state.probe) return;
    const AudioServerLink link = state.probe();
    if (state.backend_live && link.connected && link.connection == state.connection) return;
    if (state.backend_live) {
        const std::size_t streams = state.streams.size();
        end_every_stream(state);
        state.backend = absent_server_backend();
        state.backend_live = false;
        state.attempt_failed = false;
        state.next_attempt = {};
        log_linef(LogStream::Err, "ORVANE_AUDIO", "server=lost connection={} streams_ended={}", state.connection,
                  streams);
    }
    if (!link.connected || !state.factory) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < state.next_attempt) return;
    auto made = state.factory();
    if (!made) {
        state.next_attempt = now + kRetryPause;
        if (!state.attempt_failed) {
            log_linef(LogStream::Err, "ORVANE_AUDIO", "server=connected connection={} context_error={}",
                      link.connection, library_error_name(made.error()));
        }
        state.attempt_failed = true;
        return;
    }
    state.backend = std::move(*made);
    state.backend_live = true;
    state.connection = link.connection;
    log_linef(LogStream::Err, "ORVANE_AUDIO", "server=connected connection={} backend={}", link.connection,
              state.backend->backend_id());
}

}  // namespace orvane::audio_detail
