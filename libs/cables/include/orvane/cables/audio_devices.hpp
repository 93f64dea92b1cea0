// The application's lowest layer over the audio endpoints: the one process-wide audio
// controller, the raw device lists, and the stream openers every device route uses.
//
// Every operation sends its request to the controller thread and waits for the answer (at
// most one second, the controller's own limit); errors are plain texts. Streams opened here
// are watched: when their device is removed they are marked device-changed at once, so they
// never go on playing or recording on the device the server moves them to.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/types.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"
#include "orvane/platform/audio_server_watch.hpp"

namespace orvane {

// One endpoint as the controller lists it (id, name, rate, channels, direction, is_default).
using AudioDeviceInfo = AudioDevice;

// Starts a controller; the registry calls it while holding its lock.
using ControllerStarter = std::function<Result<AudioController, AudioError>()>;

// One slot holding the shared controller, filled by the first caller. Concurrent first callers
// start one controller. A panic while starting poisons the registry for good.
class AudioControllerRegistry {
public:
    explicit AudioControllerRegistry(ControllerStarter starter) : starter_(std::move(starter)) {}

    // The controller, started now when the slot is empty. Errors: the start error (the slot
    // stays empty, so the next call tries again); "audio controller registry poisoned".
    Result<AudioController, AudioError> get();

    // Puts `controller` into the slot (none empties it) and replaces the starter when given.
    // For start-up seams and tests; running users keep the controller they hold.
    void replace(std::optional<AudioController> controller, ControllerStarter starter = {});

private:
    ControllerStarter starter_;
    Guarded<std::optional<AudioController>> slot_;
};

// The process's registry, starting a cubeb controller on first use that follows the audio
// server through audio_server_watch(): a server that goes away takes every stream with it, and
// one that comes back gets a fresh library context.
AudioControllerRegistry& process_audio_controllers();

// The audio server watch every device question reads: system_audio_server_watch() unless
// replaced (tests install a MemoryAudioServerWatch).
std::shared_ptr<platform::AudioServerWatch> audio_server_watch();
void set_audio_server_watch(std::shared_ptr<platform::AudioServerWatch> watch);

// The controller's view of a watch: its connected flag and connection number.
AudioServerProbe audio_server_probe(std::shared_ptr<platform::AudioServerWatch> watch);

// The process-wide controller (process_audio_controllers().get()).
Result<AudioController, AudioError> audio_controller();

// Every enabled endpoint of one direction, monitors included, unfiltered.
Result<std::vector<AudioDeviceInfo>, AudioError> list_devices_of_kind(bool is_input);

// True when the open stream's device must be reopened: it ended, the id differs, the new rate
// is non-zero and differs, or the channel counts differ (tested in this order).
bool device_selection_changed(std::string_view current_id, std::uint32_t current_rate,
                              std::uint16_t current_channels, bool ended, std::string_view new_id,
                              std::uint32_t new_rate, std::uint16_t new_channels);

// A render stream on the endpoint `id` playing `queue` (and mixing `monitor` when given),
// whatever endpoint that is.
Result<StreamHandle, AudioError> open_playback_stream(const std::string& id, std::shared_ptr<PlaybackQueue> queue,
                                                      std::shared_ptr<SpeakMonitor> monitor);
Result<StreamHandle, AudioError> open_playback_stream_on(const std::string& id, std::shared_ptr<PlaybackQueue> queue);

// A capture stream on any enabled endpoint ("uid:" + id by id, any other text by exact name),
// monitors included, delivering its blocks to `consumer` on the capture thread.
Result<StreamHandle, AudioError> open_capture_stream_into(std::string_view reference, CaptureConsumer consumer);

// The running level of a capture, for the cable line test.
struct LevelMeter {
    std::mutex mutex;
    double sum_squares = 0.0;
    std::uint64_t samples = 0;

    // sqrt(sum_squares / samples); 0 before any sample.
    double rms();
};

// A capture stream whose live blocks add every sample's square to `meter`.
Result<StreamHandle, AudioError> open_level_meter_capture(AudioController& controller, DeviceSelector selector,
                                                          std::shared_ptr<LevelMeter> meter);

// The consumer of a microphone capture: binds each block to `owner`/`token` when an owner is
// given, drops blocks that are not live, and offers the rest to `sender` without waiting. A
// full channel drops the block and prints "ORVANE_MIC capture_queue_dropped_chunks=<n>" at
// counts 1, 2, 4, 8, ...; a closed one drops it silently. Runs on the capture thread.
CaptureConsumer capture_forwarder(std::shared_ptr<CaptureSender> sender, OwnerCounter owner, std::uint64_t token);

// Marks the stream device-changed when its device is removed (done by every opener here;
// openers elsewhere may call it for their own streams). Any thread.
void watch_stream_device(const StreamHandle& handle);

// Calls `listener` after every device removal, once the streams on the removed device are
// marked, on the removal watch's thread (it must return quickly: followers only wake their
// thread). The audio server counts as well: when it goes away every watched stream is marked
// device-changed and the listeners are called, and they are called again when it is back, so
// followers reopen at once. The listener stays while the returned token is held.
[[nodiscard]] std::shared_ptr<void> subscribe_device_removals(std::function<void()> listener);

}  // namespace orvane
