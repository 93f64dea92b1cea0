// A body from the account service or a node, through every reader of its answers.
#include "fuzz_support.hpp"
#include "orvane/api/account_records.hpp"
#include "orvane/api/service_nodes.hpp"
#include "orvane/api/token_usage.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    const std::string_view body = fuzz::as_text(data, size);
    (void)read_token_response_json(body);
    (void)read_sms_send_response_json(body);
    (void)read_login_start_json(body);
    (void)read_auth_capabilities_json(body);
    (void)read_bound_response_json(body);
    (void)read_recharge_intent_json(body);
    (void)read_server_error_json(body);
    (void)read_profile_json(body);
    (void)read_service_nodes_json(body);
    (void)read_node_probe_json(body);
    (void)read_token_usage_json(body);
    return 0;
}
