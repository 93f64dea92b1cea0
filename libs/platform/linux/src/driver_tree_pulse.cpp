// The driver tree over PulseAudio's sinks and sources, with a subscription that counts
// endpoints coming and going and reports removed ones. The same subscription keeps this
// process's streams on the device they were opened on: PulseAudio moves a stream that was
// opened on the default device whenever the default changes (a sink or source plugged in,
// the user's choice of default), where a Windows stream stays on its endpoint; the virtual
// microphone's stream would then play the meeting's translation on the speakers.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <utility>

#include "orvane/platform/driver_tree.hpp"
#include "orvane/platform/this_process.hpp"
#include "pulse_session.hpp"

namespace orvane::platform {

namespace {

using namespace std::chrono_literals;
using pulse_detail::PulseFailure;
using pulse_detail::PulseSession;

constexpr const char* kTreeClientName = "orvane-device-tree";
constexpr auto kTreeConnectTimeout = 2s;
constexpr auto kTreeRequestTimeout = 2s;
constexpr const char* kDriverNodeKey = "orvane.driver_node";
constexpr const char* kHardwareIdKey = "orvane.hardware_id";
constexpr const char* kDriverStatusKey = "orvane.driver_status";
constexpr const char* kFormFactorKey = "device.form_factor";
// The process capture's monitor streams follow the stream they record; they are left alone.
constexpr const char* kProcessCaptureStreamName = "orvane process capture";

// What is kept of a sink or source. The strings are copies, because PulseAudio's info structs are
// valid only during the callback. An empty string stands for a property the device does not have.
struct EndpointRecord {
    std::string name;
    EndpointKind kind = EndpointKind::Render;
    // True for a source that records what a sink plays. Such a source never gets a driver node as
    // its parent.
    bool monitor = false;
    std::string driver_node;
    std::string hardware_id;
    std::string driver_status;
    std::string form_factor;
};

std::optional<std::uint32_t> form_factor_number(const std::string& name) {
    // A device without the property has no form factor at all, while a name not listed below, such
    // as "webcam", counts as an unknown one.
    if (name.empty()) return std::nullopt;
    if (name == "speaker") return kFormFactorSpeakers;
    if (name == "headphone") return kFormFactorHeadphones;
    if (name == "microphone") return kFormFactorMicrophone;
    if (name == "headset") return kFormFactorHeadset;
    if (name == "handset") return kFormFactorHandset;
    return kFormFactorUnknown;
}

std::string property(const pa_proplist* list, const char* key) {
    // A missing list, a missing key and a value that is not text all come back as an empty string.
    const char* value = list != nullptr ? pa_proplist_gets(list, key) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

// Serves both pa_sink_info and pa_source_info, which share the `name` and `proplist` members used
// here.
template <class Info>
EndpointRecord record_of(const Info& info, EndpointKind kind, bool monitor) {
    return EndpointRecord{info.name != nullptr ? info.name : "",
                          kind,
                          monitor,
                          property(info.proplist, kDriverNodeKey),
                          property(info.proplist, kHardwareIdKey),
                          property(info.proplist, kDriverStatusKey),
                          property(info.proplist, kFormFactorKey)};
}

// Works in two passes. The first adds one node for each distinct driver, the second adds the
// endpoints and points them at their driver by index. Two endpoints naming the driver "cable" give
// node 0 as "ORVANE\cable" and nodes 1 and 2 with parent 0.
DriverTreeSnapshot build_snapshot(const std::vector<EndpointRecord>& endpoints) {
    DriverTreeSnapshot snapshot;
    std::map<std::string, std::size_t> node_at;
    for (const auto& endpoint : endpoints) {
        if (endpoint.monitor || endpoint.driver_node.empty() || node_at.contains(endpoint.driver_node)) continue;
        node_at.emplace(endpoint.driver_node, snapshot.nodes.size());
        snapshot.nodes.push_back(DriverTreeNode{"ORVANE\\" + endpoint.driver_node, {}, true, {}, std::nullopt, {}, {}});
    }
    for (const auto& endpoint : endpoints) {
        std::optional<std::size_t> parent;
        if (!endpoint.monitor && !endpoint.driver_node.empty()) {
            // Always found, as the first pass used the same conditions. Changing one of the two
            // tests without the other would make at() throw.
            parent = node_at.at(endpoint.driver_node);
            // This reference is good only within the block: the push_back further down may move
            // the nodes.
            DriverTreeNode& node = snapshot.nodes[*parent];
            if (!endpoint.hardware_id.empty() &&
                std::find(node.hardware_ids.begin(), node.hardware_ids.end(), endpoint.hardware_id) ==
                    node.hardware_ids.end()) {
                node.hardware_ids.push_back(endpoint.hardware_id);
            }
            // Endpoints of one driver share its node, so a single endpoint's report is enough to
            // mark the whole driver.
            if (endpoint.driver_status == "need-restart") {
                node.status.need_restart = true;
                node.status.problem = kProblemNeedRestart;
            } else if (endpoint.driver_status == "not-started") {
                node.status.started = false;
            }
        }
        // A monitor is listed by name here and also gets a node of its own below, without a
        // parent.
        if (endpoint.monitor) snapshot.monitors.push_back(endpoint.name);
        snapshot.nodes.push_back(
            DriverTreeNode{endpoint.name, {}, true, {}, parent, endpoint.kind, form_factor_number(endpoint.form_factor)});
    }
    for (auto& node : snapshot.nodes) {
        // A driver waiting for a restart counts as not started, whatever its other endpoints
        // reported.
        if (node.status.need_restart) node.status.started = false;
    }
    return snapshot;
}

// Public methods run on the callers' threads, and the static callbacks run on the session's main
// loop thread with the main loop lock held. Locks are taken in the order mutex_, main loop lock,
// then names_mutex_ or listeners_mutex_. A method that waits for the server while holding one of
// the last two could deadlock with a callback that wants it.
class PulseDriverTree final : public DriverTree {
public:
    ~PulseDriverTree() override {
        std::lock_guard lock(mutex_);
        // The callbacks carry a plain pointer to this object, so they have to be detached before
        // its members go.
        close_locked();
    }

    // The tree is read again only after an event of the subscription said a sink or source
    // came, went or changed; a round trip first makes sure every event the server sent before
    // it has been seen.
    Result<DriverTreeSnapshot, DriverTreeError> snapshot() override {
        std::lock_guard lock(mutex_);
        if (auto ready = ensure_connected_locked(); !ready) return fail(std::move(ready).error());
        PulseSession::Lock pulse(*session_);
        if (auto synced = sync_locked(); !synced) {
            return fail(DriverTreeError{DriverTreeError::Kind::Unavailable, synced.error().text});
        }
        // Read before listing, so that an event arriving meanwhile makes the cache stale and not
        // wrongly current. If the count is 7 here and 8 after the listing, the result is stored
        // under 7 and the next call lists again.
        const std::uint64_t events = events_.load(std::memory_order_acquire);
        if (cache_ && cache_events_ == events) return *cache_;
        const std::uint64_t before = changes_.load(std::memory_order_acquire);
        std::vector<EndpointRecord> endpoints;
        if (auto listed = list_locked(endpoints); !listed) {
            return fail(DriverTreeError{DriverTreeError::Kind::Unavailable, listed.error().text});
        }
        // Sinks and sources come from two separate requests, so one that came or went in between
        // could leave a mixed picture. A mere property change does not fail the call; it only
        // outdates the cache.
        if (changes_.load(std::memory_order_acquire) != before) {
            return fail(DriverTreeError{DriverTreeError::Kind::Changed, "audio endpoints changed while listed"});
        }
        cache_ = build_snapshot(endpoints);
        cache_events_ = events;
        return *cache_;
    }

    // The listener stays registered even when connecting fails, and hears of removals once a later
    // call connects. It runs on the main loop thread, so it must not call anything here that takes
    // mutex_; endpoint_changes is fine.
    Status<DriverTreeError> watch_removals(RemovalListener listener) override {
        std::lock_guard lock(mutex_);
        {
            std::lock_guard listeners(listeners_mutex_);
            listeners_.push_back(std::move(listener));
        }
        if (auto ready = ensure_connected_locked(); !ready) return fail(std::move(ready).error());
        return {};
    }

    // Nothing reconnects by itself after the server goes away; that takes a call to this method,
    // snapshot or watch_removals.
    Status<DriverTreeError> ensure_watching() override {
        std::lock_guard lock(mutex_);
        return ensure_connected_locked();
    }

    // Takes no lock. The count also rises with each new connection, so a difference means "look
    // again" and not a number of devices.
    std::uint64_t endpoint_changes() const override { return changes_.load(std::memory_order_acquire); }

private:
    // With mutex_ held. Connects and subscribes when there is no live connection.
    Status<DriverTreeError> ensure_connected_locked() {
        // The main loop thread only sets dead_. The session itself is torn down here, on a
        // caller's thread.
        if (session_ && !dead_.load(std::memory_order_acquire)) return {};
        close_locked();
        auto connected = PulseSession::connect(kTreeClientName, kTreeConnectTimeout);
        if (!connected) return fail(DriverTreeError{DriverTreeError::Kind::Unavailable, connected.error().text});
        session_ = std::move(*connected);
        // Has to come before the state listener is installed, or it could wipe out a loss the
        // listener has just reported.
        dead_.store(false, std::memory_order_release);
        // What was listed on the connection before may be gone or back.
        changes_.fetch_add(1, std::memory_order_acq_rel);
        PulseSession::Lock pulse(*session_);
        session_->set_state_listener([this](pa_context_state_t state) {
            if (pulse_detail::context_is_dead(state)) dead_.store(true, std::memory_order_release);
        });
        pa_context* context = session_->context();
        // Set before subscribing, so that the first events already find a handler.
        pa_context_set_subscribe_callback(context, &PulseDriverTree::on_event, this);
        auto subscribed = session_->wait_operation(
            pa_context_subscribe(context,
                                 static_cast<pa_subscription_mask_t>(
                                     PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                     PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
                                 nullptr, nullptr),
            kTreeRequestTimeout);
        std::vector<EndpointRecord> endpoints;
        // Run for its side effect of filling names_, without which a later removal could not be
        // reported by name. The records themselves are dropped. It follows the subscription so
        // that no endpoint can slip in between unnoticed.
        if (subscribed) subscribed = list_locked(endpoints);
        // Streams opened before this connection's subscription are pinned where they are now.
        if (subscribed) {
            subscribed = session_->wait_operation(pa_context_get_sink_input_info_list(context, &on_sink_input, this),
                                                  kTreeRequestTimeout);
        }
        if (subscribed) {
            subscribed = session_->wait_operation(
                pa_context_get_source_output_info_list(context, &on_source_output, this), kTreeRequestTimeout);
        }
        // The half-prepared session stays in session_ but is marked dead, so the next call closes
        // it and starts over.
        if (!subscribed) {
            const std::string text = subscribed.error().text;
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            dead_.store(true, std::memory_order_release);
            return fail(DriverTreeError{DriverTreeError::Kind::Unavailable, text});
        }
        return {};
    }

    // With the main loop lock held: one round trip to the server.
    Status<PulseFailure> sync_locked() {
        return session_->wait_operation(
            pa_context_get_server_info(session_->context(), [](pa_context*, const pa_server_info*, void*) {}, nullptr),
            kTreeRequestTimeout);
    }

    // Needs mutex_ held. Detaching under the main loop lock ensures that no callback is running or
    // can start with this object afterwards. The inner scope must end before the reset, because
    // the lock refers to the session being destroyed.
    void close_locked() {
        // A new connection raises changes_ but not events_, so without this the snapshot of the
        // old connection could still pass as current.
        cache_.reset();
        if (!session_) return;
        {
            PulseSession::Lock pulse(*session_);
            pa_context_set_subscribe_callback(session_->context(), nullptr, nullptr);
            session_->set_state_listener({});
            // Stream and device indexes belong to the server that gave them out. After a reconnect
            // the streams are pinned again where they are found then.
            pinned_.clear();
        }
        session_.reset();
        std::lock_guard names(names_mutex_);
        names_.clear();
    }

    // Lives on list_locked's stack, which relies on no listing callback running after
    // wait_operation has returned.
    struct ListState {
        PulseDriverTree* self;
        std::vector<EndpointRecord>* out;
    };

    // With the main loop lock held: lists every sink and source and refreshes the index map.
    Status<PulseFailure> list_locked(std::vector<EndpointRecord>& endpoints) {
        ListState state{this, &endpoints};
        pa_context* context = session_->context();
        ORVANE_TRY(session_->wait_operation(pa_context_get_sink_info_list(context, &on_sink, &state), kTreeRequestTimeout));
        ORVANE_TRY(
            session_->wait_operation(pa_context_get_source_info_list(context, &on_source, &state), kTreeRequestTimeout));
        return {};
    }

    void remember(EndpointKind kind, std::uint32_t index, const std::string& name) {
        std::lock_guard names(names_mutex_);
        // The kind is part of the key because sinks and sources are numbered separately: sink 3
        // and source 3 can exist side by side.
        names_[{kind, index}] = name;
    }

    static void on_sink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        // PulseAudio calls once for each item and then once more with a non-zero `eol` and no
        // item; a negative value reports an error.
        if (eol != 0 || info == nullptr) return;
        auto* state = static_cast<ListState*>(userdata);
        state->out->push_back(record_of(*info, EndpointKind::Render, false));
        state->self->remember(EndpointKind::Render, info->index, state->out->back().name);
    }

    static void on_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
        if (eol != 0 || info == nullptr) return;
        auto* state = static_cast<ListState*>(userdata);
        state->out->push_back(record_of(*info, EndpointKind::Capture, info->monitor_of_sink != PA_INVALID_INDEX));
        state->self->remember(EndpointKind::Capture, info->index, state->out->back().name);
    }

    // Receives the answer to the query on_event sends for a new sink. The name has to be stored
    // now, since a removal event carries only the index of a sink that can no longer be asked
    // about.
    static void on_new_sink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        if (eol == 0 && info != nullptr && info->name != nullptr) {
            static_cast<PulseDriverTree*>(userdata)->remember(EndpointKind::Render, info->index, info->name);
        }
    }

    static void on_new_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
        if (eol == 0 && info != nullptr && info->name != nullptr) {
            static_cast<PulseDriverTree*>(userdata)->remember(EndpointKind::Capture, info->index, info->name);
        }
    }

    // On the main loop thread.
    // Where one of this process's streams was first seen; on the main loop thread only (and
    // cleared with its lock held).
    struct PinnedStream {
        // Render stands for a sink input and Capture for a source output, whose indexes are also
        // counted separately.
        EndpointKind kind;
        std::uint32_t stream;
        friend auto operator<=>(const PinnedStream&, const PinnedStream&) = default;
    };

    static bool own_stream(const pa_proplist* properties, const char* name) {
        static const std::string own_pid = std::to_string(current_process_id());
        // Checked first, since these streams carry this process's id too and would otherwise be
        // pinned.
        if (name != nullptr && std::strcmp(name, kProcessCaptureStreamName) == 0) return false;
        // A stream without a process id yields an empty string and so is never taken for ours.
        return property(properties, PA_PROP_APPLICATION_PROCESS_ID) == own_pid;
    }

    // A stream of ours seen for the first time is pinned to its device; one seen on another
    // device than its pin is moved back while the pinned device is still there (a removed
    // device's streams are ended by the removal listeners instead).
    void keep_in_place(pa_context* context, EndpointKind kind, std::uint32_t stream, std::uint32_t device) {
        // try_emplace leaves an existing pin alone. Stream 12 first seen on sink 3 is pinned to 3;
        // seen later on sink 5 it is sent back to 3. That move raises another event, which finds 3
        // again and stops here, so the two do not chase each other.
        const auto [pin, first] = pinned_.try_emplace(PinnedStream{kind, stream}, device);
        if (first || pin->second == device) return;
        {
            std::lock_guard names(names_mutex_);
            // names_ holds the devices known to be present, and on_event erases a removed one, so
            // a stream is not sent back to a device that is gone.
            if (!names_.contains({kind, pin->second})) return;
        }
        pa_operation* op = kind == EndpointKind::Render
                               ? pa_context_move_sink_input_by_index(context, stream, pin->second, nullptr, nullptr)
                               : pa_context_move_source_output_by_index(context, stream, pin->second, nullptr, nullptr);
        // Dropping the reference does not cancel the request. The result is not awaited, because
        // waiting on the main loop thread would block the very loop that delivers it.
        if (op != nullptr) pa_operation_unref(op);
    }

    static void on_sink_input(pa_context* context, const pa_sink_input_info* info, int eol, void* userdata) {
        // Both the listing at connect time and the single queries from on_stream_event end up
        // here, so other programs' streams are filtered out in one place.
        if (eol != 0 || info == nullptr || !own_stream(info->proplist, info->name)) return;
        static_cast<PulseDriverTree*>(userdata)->keep_in_place(context, EndpointKind::Render, info->index, info->sink);
    }

    static void on_source_output(pa_context* context, const pa_source_output_info* info, int eol, void* userdata) {
        if (eol != 0 || info == nullptr || !own_stream(info->proplist, info->name)) return;
        static_cast<PulseDriverTree*>(userdata)->keep_in_place(context, EndpointKind::Capture, info->index,
                                                               info->source);
    }

    static void on_stream_event(pa_context* context, pa_subscription_event_type_t facility,
                                pa_subscription_event_type_t what, std::uint32_t index, PulseDriverTree& self) {
        const EndpointKind kind =
            facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT ? EndpointKind::Render : EndpointKind::Capture;
        if (what == PA_SUBSCRIPTION_EVENT_REMOVE) {
            // Ends the pin together with its stream; otherwise pinned_ would grow with every
            // stream opened.
            self.pinned_.erase(PinnedStream{kind, index});
            return;
        }
        // The event names neither the stream's owner nor its device, so both are asked for. New
        // and changed streams take the same path, and keep_in_place tells them apart by whether a
        // pin exists.
        pa_operation* op = kind == EndpointKind::Render
                               ? pa_context_get_sink_input_info(context, index, &on_sink_input, &self)
                               : pa_context_get_source_output_info(context, index, &on_source_output, &self);
        if (op != nullptr) pa_operation_unref(op);
    }

    static void on_event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
        auto* self = static_cast<PulseDriverTree*>(userdata);
        // One value packs both what the event is about and what happened to it; the two masks take
        // it apart.
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto what = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // Stream events return before the counters, so opening or moving a stream does not discard
        // the cached snapshot.
        if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT || facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
            on_stream_event(context, static_cast<pa_subscription_event_type_t>(facility),
                            static_cast<pa_subscription_event_type_t>(what), index, *self);
            return;
        }
        if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SOURCE) return;
        const EndpointKind kind =
            facility == PA_SUBSCRIPTION_EVENT_SINK ? EndpointKind::Render : EndpointKind::Capture;
        // Counted before the change events return, because driver status and hardware id are read
        // from properties and a change to them must outdate the cache.
        self->events_.fetch_add(1, std::memory_order_acq_rel);
        // Other changes of present devices (state, volume, properties) do not move endpoints.
        if (what == PA_SUBSCRIPTION_EVENT_CHANGE) return;
        self->changes_.fetch_add(1, std::memory_order_acq_rel);
        if (what == PA_SUBSCRIPTION_EVENT_NEW) {
            pa_operation* op = kind == EndpointKind::Render
                                   ? pa_context_get_sink_info_by_index(context, index, &on_new_sink, self)
                                   : pa_context_get_source_info_by_index(context, index, &on_new_source, self);
            if (op != nullptr) pa_operation_unref(op);
            return;
        }
        if (what != PA_SUBSCRIPTION_EVENT_REMOVE) return;
        std::optional<RemovedEndpoint> removed;
        {
            std::lock_guard names(self->names_mutex_);
            const auto found = self->names_.find({kind, index});
            if (found != self->names_.end()) {
                removed = RemovedEndpoint{kind, found->second};
                // Erasing also tells keep_in_place that the device is gone.
                self->names_.erase(found);
            }
        }
        // Without a remembered name there is nothing to report, though the removal has already
        // been counted above.
        if (!removed) return;
        std::vector<RemovalListener> listeners;
        {
            std::lock_guard lock(self->listeners_mutex_);
            // Copied so that listeners run without listeners_mutex_ held, and a slow one does not
            // hold up a registration. While they run, the main loop thread handles no further
            // events.
            listeners = self->listeners_;
        }
        for (const auto& listener : listeners) listener(*removed);
    }

    // Serialises connecting and listing; never taken on the main loop thread.
    std::mutex mutex_;
    // Replaced only with mutex_ held. Callbacks use the context they are passed and never this
    // pointer.
    std::unique_ptr<PulseSession> session_;
    // Set from either side when the connection is lost or its setup fails; cleared only by a new
    // connection.
    std::atomic<bool> dead_{false};
    // Endpoints that came or went.
    std::atomic<std::uint64_t> changes_{0};
    // Every sink or source event, properties included; the cache holds for one value.
    std::atomic<std::uint64_t> events_{0};
    std::optional<DriverTreeSnapshot> cache_;
    // The value of events_ that cache_ was listed under; both are guarded by mutex_.
    std::uint64_t cache_events_ = 0;
    // names_ needs its own mutex because close_locked clears it after the session, and with it the
    // main loop lock, is gone.
    std::mutex names_mutex_;
    std::map<std::pair<EndpointKind, std::uint32_t>, std::string> names_;
    std::mutex listeners_mutex_;
    // Survives a reconnect, so listeners register once. Entries are never taken out.
    std::vector<RemovalListener> listeners_;
    // Maps a stream to the index of the device it was first seen on. The main loop lock guards it,
    // not a mutex of this class.
    std::map<PinnedStream, std::uint32_t> pinned_;
};

}  // namespace

// All callers share one tree, and with it one connection and one list of listeners. Creating it
// contacts no server; the first call that needs the connection does.
std::shared_ptr<DriverTree> system_driver_tree() {
    // Never destroyed: listeners may still run on its main loop thread while the process exits.
    static const auto* tree = new std::shared_ptr<DriverTree>(std::make_shared<PulseDriverTree>());
    return *tree;
}

}  // namespace orvane::platform
