#include "admission/engine_routes.hpp"

#include "admission/admission_gate.hpp"

namespace orvane {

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
                                                        std::shared_ptr<const PreparedManagedRoute> grant) -> RouteResult {
        return build_admission_gate(client, std::move(session), personal_api, kind, personal_key_configured,
                                    std::move(grant));
    };
}

}  // namespace orvane
