// A body from the account service or a node, through every reader of its answers that the
// HTTP client can hand it to: a body over the client's cap for that request (the account
// service's, the node list's, a node probe's) is refused before any reader sees it.
//
// Promises: the texts of a profile that the window shows (the name, the e-mail address, the
// masked phone number) and the text of a service error hold no control character or direction
// override.
#include "account/account_http.hpp"
#include "fuzz_support.hpp"
#include "nodes/node_discovery.hpp"
#include "orvane/api/account_records.hpp"
#include "orvane/api/service_nodes.hpp"
#include "orvane/api/token_usage.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/core/net/http_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    const std::string_view body = fuzz::as_text(data, size);
    if (body.size() <= AccountHttpLimits{}.body_limit) {
        (void)read_token_response_json(body);
        (void)read_sms_send_response_json(body);
        (void)read_login_start_json(body);
        (void)read_auth_capabilities_json(body);
        (void)read_bound_response_json(body);
        (void)read_recharge_intent_json(body);
        if (auto error = read_server_error_json(body)) {
            fuzz::check(is_display_clean(server_error_text("/v1/me", *error)),
                        "a service error's text holds no control character or direction override");
        }
        if (auto profile = read_profile_json(body)) {
            const User& user = profile->user;
            fuzz::check(is_display_clean(user.display_name) && is_display_clean(user.email.value_or("")) &&
                            is_display_clean(user.phone_masked.value_or("")),
                        "a profile's shown texts hold no control character or direction override");
        }
    }
    if (body.size() <= kServiceNodesBodyLimit) (void)read_service_nodes_json(body);
    if (body.size() <= net::HttpOptions{}.body_limit) (void)read_node_probe_json(body);
    // Read from the archive's records, which have their own limits.
    (void)read_token_usage_json(body);
    return 0;
}
