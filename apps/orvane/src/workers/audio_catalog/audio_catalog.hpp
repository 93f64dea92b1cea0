// The audio catalog worker: lists the virtual drivers, the microphones, the audio-producing
// processes and the speakers on its own thread ("orvane-audio-catalog"), so the UI thread never
// waits for a device or the audio host. Requests are coalesced by a generation counter; only a
// catalog of the newest generation is ever handed out.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "orvane/cables/cable_detection.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/result.hpp"
#include "orvane/engine/device_filter.hpp"
#include "workers/audio_process_list.hpp"

namespace orvane::workers {

// Everything one pass lists.
struct AudioCatalog {
    AudioDriverDetection detection;  // the virtual audio drivers found
    std::vector<DeviceEntry> capture_devices;
    std::optional<std::string> default_microphone_id;
    std::vector<ProcessRow> processes;  // without the program's own process
    std::vector<DeviceEntry> render_devices;
    std::optional<std::string> default_listen_output;

    friend bool operator==(const AudioCatalog&, const AudioCatalog&) = default;
};

// The result of one pass: the catalog or the first step's error text, tagged with the
// generation that was current when the pass began.
struct AudioCatalogReply {
    std::variant<AudioCatalog, std::string> result;
    std::uint64_t generation = 0;
};

// The audio host's "--list" run (5 s, 1 MiB) without the row of `own_pid`.
Result<std::vector<ProcessRow>, std::string> list_host_processes(const std::filesystem::path& host,
                                                                 std::uint32_t own_pid);

// The steps of a pass, in the order they run; the first error ends the pass. A step left empty
// is skipped and leaves its part of the catalog empty. Called on the worker thread.
struct AudioCatalogSources {
    std::function<Result<AudioDriverDetection, std::string>()> detect_driver_identities;
    std::function<Result<std::vector<DeviceEntry>, std::string>()> list_capture_devices;
    std::function<Result<std::optional<std::string>, std::string>()> default_microphone_id;
    // Defaults to list_host_processes.
    std::function<Result<std::vector<ProcessRow>, std::string>(const std::filesystem::path& host,
                                                               std::uint32_t own_pid)>
        list_processes = list_host_processes;
    std::function<Result<std::vector<DeviceEntry>, std::string>()> list_render_devices;
    std::function<Result<std::optional<std::string>, std::string>()> default_listen_output;
};

// One pass over the sources (what the worker runs for each generation).
Result<AudioCatalog, std::string> build_audio_catalog(const AudioCatalogSources& sources,
                                                      const std::filesystem::path& host, std::uint32_t own_pid);

// The handle the UI thread keeps. Dropping it closes the request channel and joins the thread
// (waiting for a pass that is running to end).
class AudioCatalogWorker {
public:
    AudioCatalogWorker(AudioCatalogWorker&&) = delete;
    ~AudioCatalogWorker();

    // Asks for a fresh catalog: raises the generation (also when the request fails) and wakes
    // the worker unless a wake-up already waits. The new generation, or "audio catalog worker
    // closed" when the worker has ended. Never blocks.
    Result<std::uint64_t, std::string> request();

    // Collects every reply that has arrived and keeps the last one tagged with the current
    // generation; replies of older generations are dropped. None when there is none. Never
    // blocks.
    std::optional<AudioCatalogReply> take_latest();

    std::uint64_t generation() const { return generation_->load(); }
    // Makes the worker end after its current pass; its result is then dropped.
    void stop() { stop_->store(true); }

    struct Parts;
    explicit AudioCatalogWorker(Parts parts);

private:
    std::optional<ChannelSender<bool>> requests_;
    ChannelReceiver<AudioCatalogReply> replies_;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread thread_;
};

struct AudioCatalogWorker::Parts {
    ChannelSender<bool> requests;
    ChannelReceiver<AudioCatalogReply> replies;
    std::shared_ptr<std::atomic<std::uint64_t>> generation;
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread thread;
};

// Starts the worker on its thread with the audio host's location and the program's own
// process id (left out of the process list). Error: "audio catalog worker: " and the system's
// text when the thread cannot start.
Result<std::unique_ptr<AudioCatalogWorker>, std::string> spawn_audio_catalog_worker(std::filesystem::path host,
                                                                                    std::uint32_t own_pid,
                                                                                    AudioCatalogSources sources);

// The free forms the handlers use.
inline Result<std::uint64_t, std::string> request_audio_catalog(AudioCatalogWorker& worker) {
    return worker.request();
}
inline std::optional<AudioCatalogReply> take_latest_audio_catalog(AudioCatalogWorker& worker) {
    return worker.take_latest();
}

}  // namespace orvane::workers
