// The device tree of the audio drivers: driver nodes with their hardware ids and status, the
// audio endpoints below them, and a watch that reports removed endpoints.
//
// The Linux layer (system_driver_tree) answers from PulseAudio's sinks and sources. A driver
// node is one distinct `orvane.driver_node` property value; its hardware ids are the
// `orvane.hardware_id` values found on the endpoints under it, and its status comes from
// `orvane.driver_status` (absent: started; "not-started"; "need-restart"). Every sink and
// source is an endpoint node named by its PulseAudio name, whose parent is its driver node
// (none without the property); a driver node has no parent. Monitor sources are listed as
// monitors and never have a parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::platform {

enum class EndpointKind : std::uint8_t { Capture = 0, Render = 1 };

struct DriverNodeStatus {
    bool started = true;
    // Windows' CM_PROB_* code; 14 means "restart needed".
    std::uint32_t problem = 0;
    bool need_restart = false;
    friend bool operator==(const DriverNodeStatus&, const DriverNodeStatus&) = default;
};

inline constexpr std::uint32_t kProblemNeedRestart = 14;

// Endpoint form factors, in Windows' numbering. The Linux layer maps PulseAudio's
// `device.form_factor`: "speaker" is speakers, "headphone", "microphone", "headset" and
// "handset" their own values, anything else unknown.
inline constexpr std::uint32_t kFormFactorSpeakers = 1;
inline constexpr std::uint32_t kFormFactorHeadphones = 3;
inline constexpr std::uint32_t kFormFactorMicrophone = 4;
inline constexpr std::uint32_t kFormFactorHeadset = 5;
inline constexpr std::uint32_t kFormFactorHandset = 6;
inline constexpr std::uint32_t kFormFactorUnknown = 10;

struct DriverTreeNode {
    // "ORVANE\<driver node>" for a driver node, the endpoint's name for an endpoint.
    std::string instance_id;
    std::vector<std::string> hardware_ids;
    // False when the status cannot be read.
    bool status_readable = true;
    DriverNodeStatus status;
    // Index of the parent node in the snapshot.
    std::optional<std::size_t> parent;
    // Endpoints only: which end of the device it is.
    std::optional<EndpointKind> endpoint;
    // Endpoints only: the form factor in Windows' numbering (kFormFactorSpeakers is 1); none
    // when the endpoint does not say.
    std::optional<std::uint32_t> form_factor;
    friend bool operator==(const DriverTreeNode&, const DriverTreeNode&) = default;
};

// One consistent view of the tree. Plain data: copy it freely.
struct DriverTreeSnapshot {
    std::vector<DriverTreeNode> nodes;
    // Names of the capture endpoints that are monitors of a render endpoint.
    std::vector<std::string> monitors;

    // The node with this instance id (an endpoint's name, render ends first).
    std::optional<std::size_t> locate(std::string_view instance_id) const;
    bool is_monitor(std::string_view name) const;
    // The present nodes that are not endpoints, in order.
    std::vector<std::size_t> driver_nodes() const;
};

struct DriverTreeError {
    enum class Kind : std::uint8_t {
        // The tree could not be read at all.
        Unavailable,
        // Devices came or went while the tree was read; reading again may succeed.
        Changed,
    };
    Kind kind = Kind::Unavailable;
    std::string text;
    std::string display() const { return text; }
};

struct RemovedEndpoint {
    EndpointKind kind = EndpointKind::Render;
    std::string name;
};

using RemovalListener = std::function<void(const RemovedEndpoint&)>;

// Thread contract: every member may be called from any thread.
class DriverTree {
public:
    virtual ~DriverTree() = default;

    // One read of the whole tree. Errors: Unavailable (no server), Changed (an endpoint came
    // or went during the read).
    virtual Result<DriverTreeSnapshot, DriverTreeError> snapshot() = 0;

    // Adds a listener that is called once for every endpoint removed from now on, on the
    // tree's own thread: it must return quickly and must not call back into the tree. Starts
    // the watch when it is not running. Listeners stay for the tree's lifetime.
    virtual Status<DriverTreeError> watch_removals(RemovalListener listener) = 0;

    // Starts the watch again when it stopped (the server went away and came back); cheap while
    // it runs. Callers that rely on the watch call it before each stream they open.
    virtual Status<DriverTreeError> ensure_watching() = 0;
    // Counts the endpoints that came or went while the watch ran, and each new connection of
    // the watch (the whole set may differ after one). Cheap (no server round trip): a caller
    // that compares two readings knows whether its device lists may be out of date.
    virtual std::uint64_t endpoint_changes() const = 0;
};

// The system's device tree (on Linux the PulseAudio server the environment names, over one
// connection made on first use and made again after the server went away). Shared by every
// caller.
std::shared_ptr<DriverTree> system_driver_tree();

// An in-memory tree for tests: the test builds nodes, injects read failures and removes
// endpoints (which calls the listeners on the calling thread).
class MemoryDriverTree final : public DriverTree {
public:
    static std::shared_ptr<MemoryDriverTree> create() { return std::make_shared<MemoryDriverTree>(); }

    // Adds a driver node "ORVANE\<name>" (or exactly `instance_id` when it holds a backslash)
    // and returns its index.
    std::size_t add_node(std::string instance_id, std::vector<std::string> hardware_ids,
                         DriverNodeStatus status = {}, std::optional<std::size_t> parent = std::nullopt);
    std::size_t add_endpoint(std::string name, EndpointKind kind, std::optional<std::size_t> parent,
                             std::optional<std::uint32_t> form_factor = std::nullopt);
    void add_monitor(std::string name);
    void set_status_readable(std::size_t node, bool readable);
    // Removes the endpoint from the tree and tells the listeners.
    void remove_endpoint(std::string_view name);
    // The next `count` snapshots fail with this kind.
    void fail_next_snapshots(int count, DriverTreeError::Kind kind);
    int snapshots_taken() const;

    Result<DriverTreeSnapshot, DriverTreeError> snapshot() override;
    Status<DriverTreeError> watch_removals(RemovalListener listener) override;
    Status<DriverTreeError> ensure_watching() override { return {}; }
    std::uint64_t endpoint_changes() const override;

private:
    mutable std::mutex mutex_;
    DriverTreeSnapshot tree_;
    std::vector<RemovalListener> listeners_;
    int failures_left_ = 0;
    DriverTreeError::Kind failure_kind_ = DriverTreeError::Kind::Changed;
    int snapshots_ = 0;
    std::uint64_t changes_ = 0;
};

}  // namespace orvane::platform
