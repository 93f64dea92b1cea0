/*
 * Connects the audio catalog worker to the UI thread. `catalog_port` wraps a worker in two
 * functions, one that asks for a new catalog and one that picks up the newest reply, passing a
 * successful reply through `choices_of_catalog` and an error text on unchanged.
 * `device_catalog_sources` supplies the device calls such a worker makes.
 */
#include "startup/catalog_port.hpp"

#include "orvane/cables/device_choices.hpp"
#include "orvane/core/log.hpp"
#include "workers/source_choices.hpp"

namespace orvane {

// Takes the raw catalog by value so that its lists can be moved out instead of copied.
AudioCatalog choices_of_catalog(workers::AudioCatalog raw, std::uint32_t own_pid) {
    AudioCatalog catalog;
    // When the options cannot be built, the microphone list stays empty and the rest of the
    // catalog is still delivered. The emptiness test also protects `begin() + 1`; options of off,
    // A, B leave A, B.
    auto microphones = workers::capture_source_options(raw.capture_devices);
    // The options always start with "off"; the applying side puts it back in front.
    if (microphones && !microphones->empty()) catalog.microphones.assign(microphones->begin() + 1, microphones->end());
    catalog.default_microphone_uid = std::move(raw.default_microphone_id);
    catalog.listen_sources = workers::build_audio_source_list(std::move(raw.processes), own_pid, false);
    catalog.outputs = std::move(raw.render_devices);
    catalog.default_output_id = std::move(raw.default_listen_output);
    catalog.detection = std::move(raw.detection);
    return catalog;
}

// Both functions hold a shared pointer to the worker, so it lives at least as long as the port or
// any copy of it.
AudioCatalogPort catalog_port(std::shared_ptr<workers::AudioCatalogWorker> worker, std::uint32_t own_pid) {
    AudioCatalogPort port;
    port.request = [worker](std::string_view by) -> Status<std::string> {
        auto requested = worker->request();
        // A refused request returns before the log line, so a logged request is one the worker
        // took.
        if (!requested) return fail(requested.error());
        // One line per request, as the window's refresh and the device watch ask: the replies
        // are coalesced ("applied" names only the newest), the requests are not.
        log_linef(LogStream::Err, "ORVANE_CATALOG", "requested request={} by={}", *requested, by);
        return {};
    };
    // The conversion runs inside this call, on the thread that polls, not on the worker's.
    port.take_latest = [worker, own_pid]() -> std::optional<CatalogReply> {
        std::optional<workers::AudioCatalogReply> reply = worker->take_latest();
        if (!reply) return std::nullopt;
        CatalogReply converted;
        converted.request = reply->generation;
        // The variant's alternative tells success from failure, and `outcome` keeps the same
        // distinction for the caller.
        if (auto* catalog = std::get_if<workers::AudioCatalog>(&reply->result)) {
            converted.outcome = choices_of_catalog(std::move(*catalog), own_pid);
        } else {
            converted.outcome = std::get<std::string>(std::move(reply->result));
        }
        return converted;
    };
    return port;
}

// Only stores the calls; no device is queried until one of them is invoked.
workers::AudioCatalogSources device_catalog_sources() {
    workers::AudioCatalogSources sources;
    sources.detect_driver_identities = [] { return detect_audio_driver_identities(); };
    sources.list_capture_devices = [] { return list_input_devices(); };
    sources.default_microphone_id = []() -> Result<std::optional<std::string>, std::string> {
        return default_microphone_id();
    };
    sources.list_render_devices = [] { return list_output_devices(); };
    sources.default_listen_output = []() -> Result<std::optional<std::string>, std::string> {
        return default_listen_output();
    };
    return sources;
}

}  // namespace orvane
