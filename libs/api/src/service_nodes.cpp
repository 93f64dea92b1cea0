/*
 * Reads service answers about nodes from JSON into plain structs. The two body readers at the end
 * parse the text and hand its root to a private record reader, which takes the fields one by one;
 * the node list goes through the public element readers. A failed step ends the read with its
 * error, so no half-filled record is returned.
 */
#include "orvane/api/service_nodes.hpp"

#include "service_answer.hpp"

namespace orvane {

// Matching is exact, and a key that is not known maps to Other instead of failing.
ServiceNodesField service_nodes_field_id(std::string_view key) {
    if (key == "api_version") return ServiceNodesField::ApiVersion;
    if (key == "ttl_seconds") return ServiceNodesField::TtlSeconds;
    if (key == "preferred_node") return ServiceNodesField::PreferredNode;
    if (key == "reason") return ServiceNodesField::Reason;
    if (key == "nodes") return ServiceNodesField::Nodes;
    if (key == "geoip_attribution") return ServiceNodesField::GeoipAttribution;
    return ServiceNodesField::Other;
}

Result<ServiceNode, json::Error> read_service_node_json(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct ServiceNode"));
    ServiceNode service_node;
    service_node.node_id = ORVANE_TRY(object.required_text("node_id"));
    service_node.origin = ORVANE_TRY(object.required_text("origin"));
    return service_node;
}

// Applies the single-node reader to the list's elements.
Result<std::vector<ServiceNode>, json::Error> read_service_node_array_json(json::Node node) {
    return node.list(read_service_node_json);
}

namespace {

Result<ServiceNodes, json::Error> read_service_nodes(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct ServiceNodes"));
    ServiceNodes nodes;
    nodes.api_version = ORVANE_TRY(object.required("api_version", &json::Node::u32));
    nodes.ttl_seconds = ORVANE_TRY(object.required("ttl_seconds", &json::Node::u32));
    // The only field here read as optional; the others go through the required readers.
    nodes.preferred_node = ORVANE_TRY(object.optional_text("preferred_node"));
    nodes.reason = ORVANE_TRY(object.required_text("reason"));
    // Passing the array reader as the field's reader lets an error inside a node fail the whole
    // answer.
    nodes.nodes = ORVANE_TRY(object.required("nodes", read_service_node_array_json));
    nodes.geoip_attribution = ORVANE_TRY(object.required_text("geoip_attribution"));
    return nodes;
}

Result<NodeProbe, json::Error> read_node_probe(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct NodeProbe"));
    NodeProbe probe;
    probe.api_version = ORVANE_TRY(object.required("api_version", &json::Node::u32));
    probe.node_id = ORVANE_TRY(object.required_text("node_id"));
    probe.provider = ORVANE_TRY(object.required_text("provider"));
    probe.mode = ORVANE_TRY(object.required_text("mode"));
    return probe;
}

}  // namespace

// The parsed document lives only until read_service_answer returns, so a record reader must not
// hand out anything that still refers to its nodes.
Result<ServiceNodes, json::Error> read_service_nodes_json(std::string_view body) {
    return detail::read_service_answer(body, read_service_nodes);
}

Result<NodeProbe, json::Error> read_node_probe_json(std::string_view body) {
    return detail::read_service_answer(body, read_node_probe);
}

}  // namespace orvane
