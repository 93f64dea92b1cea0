/*
 * Gives access to the driver tree and answers whether an audio endpoint belongs to a cable driver.
 * The tree is shared by the process behind tree_mutex and obtained on demand; read_driver_tree
 * takes a snapshot of it, and the endpoint questions follow that snapshot's parent links upwards,
 * looking at hardware ids. Ids are read through readable_hardware_ids, so a node with an oversized
 * list looks as if it had none.
 */
#include "orvane/cables/cable_driver.hpp"

#include <mutex>

namespace orvane {

namespace {

std::mutex tree_mutex;
std::shared_ptr<platform::DriverTree>& installed_tree() {
    static auto* tree = new std::shared_ptr<platform::DriverTree>();
    return *tree;
}

constexpr int kTreeReadAttempts = 3;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Bytes of the UTF-16 multi-string the ids make: each id and its NUL, then the final NUL.
std::size_t multi_string_bytes(std::span<const std::string> ids) {
    std::size_t units = 1;
    for (const auto& id : ids) {
        std::size_t at = 0;
        while (at < id.size()) {
            const auto byte = static_cast<unsigned char>(id[at]);
            // The lead byte gives the UTF-8 length, and a four-byte character needs a surrogate
            // pair, which is two units. A list holding just "ab" makes 2 + 1 + 1 = 4 units, so 8
            // bytes.
            const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            units += length == 4 ? 2 : 1;
            at += length;
        }
        units += 1;
    }
    return units * 2;
}

// True when the endpoint's node or one of its nearest ancestors (kCableNodeDepth nodes in all)
// carries a hardware id `accept` takes.
template <class Accept>
bool endpoint_under_hardware_id(const platform::DriverTreeSnapshot& tree, std::string_view endpoint_id,
                                Accept accept) {
    std::optional<std::size_t> node = tree.locate(endpoint_id);
    // An unknown endpoint, or a root reached before the limit, leaves `node` empty and ends the
    // search with false.
    for (int examined = 0; node && examined < kCableNodeDepth; ++examined) {
        for (const auto& id : readable_hardware_ids(tree.nodes[*node])) {
            if (accept(id)) return true;
        }
        node = tree.nodes[*node].parent;
    }
    return false;
}

}  // namespace

// Returns an owning copy, so a caller can go on using its tree after set_driver_tree installs
// another.
std::shared_ptr<platform::DriverTree> driver_tree() {
    std::lock_guard lock(tree_mutex);
    auto& tree = installed_tree();
    if (!tree) tree = platform::system_driver_tree();
    return tree;
}

// Null empties the slot, and the next driver_tree() call installs the system tree.
void set_driver_tree(std::shared_ptr<platform::DriverTree> tree) {
    std::lock_guard lock(tree_mutex);
    installed_tree() = std::move(tree);
}

// A snapshot can fail because devices change while it is read, so it is tried up to three times on
// the same tree. Unavailable ends the attempts at once, since repeating would not help.
Result<platform::DriverTreeSnapshot, std::string> read_driver_tree() {
    auto tree = driver_tree();
    for (int attempt = 0; attempt < kTreeReadAttempts; ++attempt) {
        auto snapshot = tree->snapshot();
        if (snapshot) return std::move(*snapshot);
        if (snapshot.error().kind == platform::DriverTreeError::Kind::Unavailable) {
            return fail(std::string("Cannot enumerate Windows audio driver identities"));
        }
    }
    return fail(std::string("Audio devices changed during detection; refresh again"));
}

// All or nothing: a list that exceeds the buffer limit gives no ids at all, not a shortened list.
// The span points into the node, so the snapshot must outlive it.
std::span<const std::string> readable_hardware_ids(const platform::DriverTreeNode& node) {
    if (multi_string_bytes(node.hardware_ids) > kHardwareIdBufferBytes) return {};
    return node.hardware_ids;
}

bool is_cable_hardware_id(std::string_view id) {
    return id.size() == 13 &&
           (equals_ignoring_ascii_case(id, kSpeakCableHardwareId) || equals_ignoring_ascii_case(id, kListenCableHardwareId));
}

bool endpoint_on_cable_driver(const platform::DriverTreeSnapshot& tree, std::string_view endpoint_id) {
    return endpoint_under_hardware_id(tree, endpoint_id, [](std::string_view id) { return is_cable_hardware_id(id); });
}

// A failed read answers false, the same as an endpoint outside the cables; a caller that must tell
// these apart has to read the tree itself.
bool endpoint_on_cable_driver(std::string_view endpoint_id) {
    auto tree = read_driver_tree();
    return tree && endpoint_on_cable_driver(*tree, endpoint_id);
}

// Narrower than endpoint_on_cable_driver: only the speak cable's id is accepted, and a monitor or
// a 16-channel endpoint is refused even under that driver. The tests on the endpoint come first
// because they need no walk through the tree.
bool is_vb_cable_endpoint(const platform::DriverTreeSnapshot& tree, const AudioDevice& endpoint,
                          StreamDirection wanted) {
    if (endpoint.direction != wanted) return false;
    if (tree.is_monitor(endpoint.id)) return false;
    if (endpoint.channels == 16) return false;
    return endpoint_under_hardware_id(tree, endpoint.id, [](std::string_view id) {
        return id.size() == 13 && equals_ignoring_ascii_case(id, kSpeakCableHardwareId);
    });
}

}  // namespace orvane
