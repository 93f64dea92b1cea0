/*
 * Binds one account client to the engine by filling four of its service hooks: relay address,
 * managed route, admission gate and account watch. Each hook keeps its own copy of client, because
 * it can be called long after the installing function has returned. The hooks hold no logic of
 * their own and pass their arguments on.
 */
#include "admission/engine_routes.hpp"

#include "admission/admission_gate.hpp"
#include "orvane/api/redact.hpp"

namespace orvane {
namespace {

// A coroutine of its own with every input by value: the watch outlives the call that starts it.
boost::asio::awaitable<void> watch_started_session(AccountClient client, AccountWatchRequest request) {
    // Puts the prefix and the redaction on the check's text before it reaches the engine's own
    // report function.
    SessionFailureReport report = [forward = std::move(request.report_failure)](std::string detail) {
        forward(session_sign_in_check_failed_text(detail));
    };
    co_await watch_session_account(std::move(client), std::move(request.stop), std::move(request.counter),
                                   request.sequence, std::move(report));
}

}  // namespace

std::string session_sign_in_check_failed_text(std::string_view detail) {
    return std::string(kSessionSignInCheckFailedPrefix) + redact_secrets(detail);
}

void install_managed_engine_routes(EngineServices& services, AccountClient client, SessionOpener open) {
    services.relay_url_for_provider = [client](std::string_view path_name) {
        return relay_url_for_provider(client, path_name);
    };
    services.managed_route_config = [client, open](ProviderKind kind, const ProviderKeys& keys,
                                                   const SessionOptions& options, NodePreference node) -> RouteResult {
        return managed_route_config(client, kind, keys, options, node, open);
    };
    services.managed_route_config_for_engine = [client](std::unique_ptr<ProviderSession> session, bool personal_api,
                                                        ProviderKind kind, bool personal_key_configured,
                                                        std::shared_ptr<const PreparedManagedRoute> grant,
                                                        AdmissionRefusal refusal) -> RouteResult {
        return build_admission_gate(client, std::move(session), personal_api, kind, personal_key_configured,
                                    std::move(grant), std::move(refusal));
    };
    // The lambda only calls the coroutine and is not one itself: a coroutine lambda would read
    // client through the closure, which could be destroyed while the watch still runs.
    services.account_watch = [client](AccountWatchRequest request) {
        return watch_started_session(client, std::move(request));
    };
}

}  // namespace orvane
