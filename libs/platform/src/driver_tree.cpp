#include <algorithm>

#include "orvane/platform/driver_tree.hpp"

namespace orvane::platform {

std::optional<std::size_t> DriverTreeSnapshot::locate(std::string_view instance_id) const {
    std::optional<std::size_t> capture;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].instance_id != instance_id) continue;
        if (nodes[i].endpoint != EndpointKind::Capture) return i;
        if (!capture) capture = i;
    }
    return capture;
}

bool DriverTreeSnapshot::is_monitor(std::string_view name) const {
    return std::find(monitors.begin(), monitors.end(), name) != monitors.end();
}

std::vector<std::size_t> DriverTreeSnapshot::driver_nodes() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].endpoint) out.push_back(i);
    }
    return out;
}

std::size_t MemoryDriverTree::add_node(std::string instance_id, std::vector<std::string> hardware_ids,
                                       DriverNodeStatus status, std::optional<std::size_t> parent) {
    std::lock_guard lock(mutex_);
    if (instance_id.find('\\') == std::string::npos) instance_id = "ORVANE\\" + instance_id;
    tree_.nodes.push_back(DriverTreeNode{std::move(instance_id), std::move(hardware_ids), true, status, parent, {}, {}});
    return tree_.nodes.size() - 1;
}

std::size_t MemoryDriverTree::add_endpoint(std::string name, EndpointKind kind, std::optional<std::size_t> parent,
                                           std::optional<std::uint32_t> form_factor) {
    std::lock_guard lock(mutex_);
    tree_.nodes.push_back(DriverTreeNode{std::move(name), {}, true, {}, parent, kind, form_factor});
    ++changes_;
    return tree_.nodes.size() - 1;
}

std::uint64_t MemoryDriverTree::endpoint_changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

void MemoryDriverTree::add_monitor(std::string name) {
    std::lock_guard lock(mutex_);
    tree_.nodes.push_back(DriverTreeNode{name, {}, true, {}, std::nullopt, EndpointKind::Capture, {}});
    tree_.monitors.push_back(std::move(name));
    ++changes_;
}

void MemoryDriverTree::set_status_readable(std::size_t node, bool readable) {
    std::lock_guard lock(mutex_);
    tree_.nodes.at(node).status_readable = readable;
}

void MemoryDriverTree::remove_endpoint(std::string_view name) {
    std::vector<RemovalListener> listeners;
    std::optional<RemovedEndpoint> removed;
    {
        std::lock_guard lock(mutex_);
        const auto at = tree_.locate(name);
        if (!at || !tree_.nodes[*at].endpoint) return;
        removed = RemovedEndpoint{*tree_.nodes[*at].endpoint, std::string(name)};
        tree_.nodes.erase(tree_.nodes.begin() + static_cast<std::ptrdiff_t>(*at));
        ++changes_;
        for (auto& node : tree_.nodes) {
            if (!node.parent) continue;
            if (*node.parent == *at) {
                node.parent.reset();
            } else if (*node.parent > *at) {
                --*node.parent;
            }
        }
        std::erase(tree_.monitors, std::string(name));
        listeners = listeners_;
    }
    for (const auto& listener : listeners) listener(*removed);
}

void MemoryDriverTree::fail_next_snapshots(int count, DriverTreeError::Kind kind) {
    std::lock_guard lock(mutex_);
    failures_left_ = count;
    failure_kind_ = kind;
}

int MemoryDriverTree::snapshots_taken() const {
    std::lock_guard lock(mutex_);
    return snapshots_;
}

Result<DriverTreeSnapshot, DriverTreeError> MemoryDriverTree::snapshot() {
    std::lock_guard lock(mutex_);
    ++snapshots_;
    if (failures_left_ > 0) {
        --failures_left_;
        return fail(DriverTreeError{failure_kind_, failure_kind_ == DriverTreeError::Kind::Changed
                                                       ? "devices changed while the tree was read"
                                                       : "device tree unavailable"});
    }
    return tree_;
}

Status<DriverTreeError> MemoryDriverTree::watch_removals(RemovalListener listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
    return {};
}

}  // namespace orvane::platform
