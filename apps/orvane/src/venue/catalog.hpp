// The venue page's device catalog: a background thread "orvane-venue-catalog" that lists the
// capture and output devices every 2 seconds, and at once when the page asks, and reports each
// listing (or its error) to the interface, which only ever takes replies that are already there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "orvane/core/channel.hpp"
#include "orvane/core/result.hpp"

namespace orvane::venue {

// One device as the venue page shows it.
struct VenueDeviceChoice {
    std::string id;
    std::string name;

    friend bool operator==(const VenueDeviceChoice&, const VenueDeviceChoice&) = default;
};

// One listing of the devices, in the order the audio controller gives them.
struct VenueCatalogSnapshot {
    std::vector<VenueDeviceChoice> capture_devices;
    std::vector<VenueDeviceChoice> output_devices;
    std::optional<std::string> default_capture_id;
    // The speaker the "default" listen output resolves to; none when that fails.
    std::optional<std::string> default_output_id;
    // The devices the server has that are no choice (the program's own virtual devices, the
    // cables, the routes' endpoints), so a stored choice naming one is told as unavailable.
    std::vector<VenueDeviceChoice> withheld_devices;

    friend bool operator==(const VenueCatalogSnapshot&, const VenueCatalogSnapshot&) = default;
};

// A listing, or the error text of the list that failed.
using VenueCatalogReply = std::variant<VenueCatalogSnapshot, std::string>;

// Where the listings come from; each call blocks while the audio controller answers.
struct VenueCatalogSource {
    std::function<Result<std::vector<VenueDeviceChoice>, std::string>()> list_capture;
    std::function<Result<std::vector<VenueDeviceChoice>, std::string>()> list_output;
    std::function<std::optional<std::string>()> default_capture_id;
    std::function<std::optional<std::string>()> default_output_id;
    // Every device of both directions, unfiltered; optional. What it lists beyond the two lists
    // above is the snapshot's withheld_devices (none when it fails).
    std::function<Result<std::vector<VenueDeviceChoice>, std::string>()> list_every;
};

// The system's devices as the venue's device check lists them (system_venue_devices: the user's
// choices, without the virtual devices, cables and route endpoints; named by their description,
// or their id when they have none), the default microphone and the default listen output.
VenueCatalogSource system_venue_catalog_source();

inline constexpr std::chrono::milliseconds kVenueCatalogInterval{2000};

// Starts a named thread (spawn_named_thread in the program); throws std::system_error when the
// system refuses, as std::thread does.
using ThreadSpawner = std::function<std::thread(std::string name, std::function<void()> body)>;

// The worker's body: lists, replies, waits up to `interval` for a request (ending when the
// request channel is closed), drains further queued requests, and again, until `stop` is set
// or nobody reads the replies any more. A catalog error does not end it.
void venue_catalog_worker(ChannelReceiver<std::monostate> requests, ChannelSender<VenueCatalogReply> replies,
                          std::shared_ptr<const std::atomic<bool>> stop, VenueCatalogSource source,
                          std::chrono::milliseconds interval);

// The interface's side of the worker. UI thread only (shared by the refresh handler and the
// refresh timer).
class VenueCatalogClient {
public:
    // Starts the thread. Error: the system's text when it cannot be started.
    static Result<std::shared_ptr<VenueCatalogClient>, std::string> start(
        VenueCatalogSource source, ThreadSpawner spawn, std::chrono::milliseconds interval = kVenueCatalogInterval);

    // Sets the stop flag, wakes a waiting worker with one request, and joins it.
    ~VenueCatalogClient();
    VenueCatalogClient(const VenueCatalogClient&) = delete;
    VenueCatalogClient& operator=(const VenueCatalogClient&) = delete;

    // One attempt to queue a request without waiting; false when one is already pending (the
    // channel holds exactly one) or the worker has ended.
    bool request_refresh() const;
    // How many times a refresh was asked for (each call of request_refresh, queued or not).
    std::uint64_t refresh_requests() const { return refresh_requests_; }
    // Every reply already waiting, oldest first; never waits.
    std::vector<VenueCatalogReply> take_replies() const;

    VenueCatalogClient(ChannelSender<std::monostate> requests, ChannelReceiver<VenueCatalogReply> replies,
                       std::shared_ptr<std::atomic<bool>> stop);

private:
    ChannelSender<std::monostate> requests_;
    ChannelReceiver<VenueCatalogReply> replies_;
    std::shared_ptr<std::atomic<bool>> catalog_stop_;
    std::optional<std::thread> worker_;
    mutable std::uint64_t refresh_requests_ = 0;
};

}  // namespace orvane::venue
