/*
 * Lists the capture and output devices on a worker thread and passes each listing, or its error
 * text, to the interface over an unbounded channel. A one-slot channel runs the other way with
 * refresh requests, which cut the worker's wait short. Both sides share the stop flag, and the
 * client's destructor sets it before sending a wake-up request and joining. The worker reaches the
 * devices only through the functions of its source, so the loop itself holds no audio code.
 */
#include "venue/catalog.hpp"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/device_choices.hpp"
#include "venue/devices.hpp"

namespace orvane::venue {
namespace {

// Channel ends handed to the worker thread; the function object that carries them must be
// copyable, the receiver is not.
struct WorkerEnds {
    ChannelReceiver<std::monostate> requests;
    ChannelSender<VenueCatalogReply> replies;
};

Result<std::vector<VenueDeviceChoice>, std::string> choices_of(
    const std::function<Result<std::vector<AudioDevice>, std::string>()>& list) {
    auto devices = list();
    if (!devices) return fail(devices.error());
    std::vector<VenueDeviceChoice> choices;
    choices.reserve(devices->size());
    for (AudioDevice& device : *devices) {
        // The name must be settled before the next line moves the id away; a device with id "a"
        // and no name becomes {"a", "a"}.
        std::string name = device.name.empty() ? device.id : std::move(device.name);
        choices.push_back(VenueDeviceChoice{std::move(device.id), std::move(name)});
    }
    return choices;
}

// The first list that fails ends the round and its text becomes the whole reply, so a snapshot
// never carries just one direction.
VenueCatalogReply list_once(const VenueCatalogSource& source) {
    auto capture = source.list_capture();
    if (!capture) return std::move(capture).error();
    auto output = source.list_output();
    if (!output) return std::move(output).error();
    VenueCatalogSnapshot snapshot;
    snapshot.capture_devices = std::move(*capture);
    snapshot.output_devices = std::move(*output);
    snapshot.default_capture_id = source.default_capture_id();
    snapshot.default_output_id = source.default_output_id();
    if (source.list_every) {
        const auto listed = [&](const VenueDeviceChoice& device) {
            // Only ids are compared, so a device whose name differs between the lists still counts
            // as listed. With capture {a}, output {b} and every {a, b, c}, just c is withheld.
            const auto same = [&](const VenueDeviceChoice& choice) { return choice.id == device.id; };
            return std::any_of(snapshot.capture_devices.begin(), snapshot.capture_devices.end(), same) ||
                   std::any_of(snapshot.output_devices.begin(), snapshot.output_devices.end(), same);
        };
        // A failure here is dropped: the snapshot still goes out, with no withheld devices.
        if (auto every = source.list_every()) {
            for (VenueDeviceChoice& device : *every) {
                if (!listed(device)) snapshot.withheld_devices.push_back(std::move(device));
            }
        }
    }
    return snapshot;
}

}  // namespace

VenueCatalogSource system_venue_catalog_source() {
    // Both list functions share this one object, which lives as long as either of them does.
    const auto devices = std::make_shared<const VenueDevices>(system_venue_devices());
    VenueCatalogSource source;
    source.list_capture = [devices] { return choices_of(devices->list_inputs); };
    source.list_output = [devices] { return choices_of(devices->list_outputs); };
    source.default_capture_id = [] { return default_microphone_id(); };
    source.default_output_id = [] { return default_listen_output(); };
    source.list_every = []() -> Result<std::vector<VenueDeviceChoice>, std::string> {
        std::vector<VenueDeviceChoice> every;
        // Inputs come first, then outputs; an error in either direction fails the whole list.
        for (const bool is_input : {true, false}) {
            auto kind = choices_of([is_input]() -> Result<std::vector<AudioDevice>, std::string> {
                auto devices = list_devices_of_kind(is_input);
                if (!devices) return fail(devices.error().text);
                return std::move(*devices);
            });
            if (!kind) return fail(kind.error());
            every.insert(every.end(), std::make_move_iterator(kind->begin()), std::make_move_iterator(kind->end()));
        }
        return every;
    };
    return source;
}

void venue_catalog_worker(ChannelReceiver<std::monostate> requests, ChannelSender<VenueCatalogReply> replies,
                          std::shared_ptr<const std::atomic<bool>> stop, VenueCatalogSource source,
                          std::chrono::milliseconds interval) {
    for (;;) {
        if (stop->load(std::memory_order_acquire)) return;
        if (!replies.try_send(list_once(source))) return;  // nobody reads the replies any more
        // A timeout and a request both lead to the next listing; only a closed channel ends the
        // loop here.
        auto request = requests.receive_for(interval);
        if (!request && request.error().kind == RecvError::Kind::Closed) return;
        // One listing serves all requests queued by now. A request that arrives during the listing
        // stays in the channel and starts another round without the wait.
        while (requests.try_receive()) {
        }
    }
}

VenueCatalogClient::VenueCatalogClient(ChannelSender<std::monostate> requests,
                                       ChannelReceiver<VenueCatalogReply> replies,
                                       std::shared_ptr<std::atomic<bool>> stop)
    : requests_(std::move(requests)), replies_(std::move(replies)), catalog_stop_(std::move(stop)) {}

Result<std::shared_ptr<VenueCatalogClient>, std::string> VenueCatalogClient::start(VenueCatalogSource source,
                                                                                  ThreadSpawner spawn,
                                                                                  std::chrono::milliseconds interval) {
    auto requests = make_channel<std::monostate>(1);
    auto replies = make_unbounded_channel<VenueCatalogReply>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto ends = std::make_shared<WorkerEnds>(WorkerEnds{std::move(requests.receiver), std::move(replies.sender)});
    auto client = std::make_shared<VenueCatalogClient>(std::move(requests.sender), std::move(replies.receiver), stop);
    try {
        client->worker_.emplace(spawn("orvane-venue-catalog", [ends, stop, source = std::move(source), interval]() mutable {
            // Taken out of the shared holder, the channel ends die when the worker returns, even
            // if a copy of this function object lives on.
            WorkerEnds taken = std::move(*ends);
            venue_catalog_worker(std::move(taken.requests), std::move(taken.replies), std::move(stop), std::move(source),
                                 interval);
        }));
    } catch (const std::system_error& error) {
        // The client is dropped here with no worker set, so its destructor has nothing to join.
        return fail(std::string(error.what()));
    }
    return client;
}

VenueCatalogClient::~VenueCatalogClient() {
    // The flag goes first, so a worker woken by the request finds it set. If the slot is full, the
    // pending request wakes the worker just as well. The join still waits for a listing in
    // progress.
    catalog_stop_->store(true, std::memory_order_release);
    (void)requests_.try_send(std::monostate{});
    if (worker_ && worker_->joinable()) worker_->join();
}

bool VenueCatalogClient::request_refresh() const {
    ++refresh_requests_;
    return requests_.try_send(std::monostate{}).has_value();
}

std::vector<VenueCatalogReply> VenueCatalogClient::take_replies() const {
    std::vector<VenueCatalogReply> taken;
    while (auto reply = replies_.try_receive()) taken.push_back(std::move(*reply));
    return taken;
}

}  // namespace orvane::venue
