// The venue page's installation at start-up: the catalog worker, the controller, the first
// rendering, the venue callbacks and the 150 ms refresh tick.
#include "bindings/venue/venue_page.hpp"

#include "account/account_snapshot.hpp"
#include "bindings/history/history.hpp"
#include "nodes/managed_relay.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/platform/config_dir.hpp"
#include "orvane/platform/system_proxy.hpp"

namespace orvane {
namespace {

template <class F>
auto with(const SharedVenueBindings& bindings, F handler) {
    return [bindings, handler](auto... arguments) { handler(*bindings, arguments...); };
}

void register_venue_callbacks(ui::MainWindow& window, const SharedVenueBindings& b) {
    window.on_select_venue_provider(with(b, on_select_venue_provider));
    const VenueEditHandler edit = [b](const VenueEdit& change) { apply_venue_settings_edit(*b, change); };
    window.on_set_venue_multi_output(on_set_venue_multi_output(edit));
    window.on_add_venue_output(on_add_venue_output(edit));
    window.on_remove_venue_output(on_remove_venue_output(edit));
    window.on_set_venue_output_choice(on_set_venue_output_choice(edit));
    window.on_refresh_venue_devices(with(b, on_refresh_venue_devices));
    window.on_select_venue_input(with(b, on_swap_venue_languages));
    window.on_start_venue_session(with(b, on_start_venue_session));
    window.on_abort_venue_session([b] { on_abort_venue_session(b); });
    window.on_stop_venue_session(with(b, on_stop_venue_session));
    window.on_clear_venue_notice(with(b, on_clear_venue_notice));
    window.on_export_venue_transcript(with(b, on_export_venue_transcript));
    window.on_open_venue_history(with(b, on_open_venue_history));
    window.on_save_venue_api_key([b](int provider, std::string key) { on_save_venue_api_key(*b, provider, key); });
}

}  // namespace

VenueServices default_venue_services() {
    VenueServices services;
    services.show_history = [](ui::MainWindow& window, const Archive& archive, std::string_view query) {
        show_history_in_ui(window, archive, query);
    };
    services.downloads_folder = [] { return platform::downloads_folder(); };
    services.save = default_settings_saver();
    return services;
}

VenueServices program_venue_services(const std::optional<AccountClient>& account) {
    VenueServices services = default_venue_services();
    auto network = std::make_shared<Result<SessionNetwork, std::string>>(fail(std::string()));
    if (auto tls = net::TlsClientConfig::from_environment()) {
        *network = SessionNetwork{std::move(*tls), platform::system_proxy(), {}};
    } else {
        *network = fail(tls.error().display());
    }
    const SessionOpener open = [network](ProviderKind kind, const ProviderKeys& keys,
                                         const SessionOptions& options) -> Result<std::unique_ptr<ProviderSession>, EngineError> {
        if (!*network) return fail(EngineError::provider(network->error()));
        return open_provider_session(kind, keys, options, **network);
    };
    services.personal_connection = [network](ProviderKind kind, const ProviderKeys& keys,
                                                   const SessionOptions& options) -> VenueConnection {
        if (!*network) return fail(network->error());
        return open_provider_session(kind, keys, options, **network);
    };
    if (!account) return services;
    services.account_snapshot = [client = *account] { return account_snapshot(client); };
    services.access_token = [client = *account] { return client.usable_access_token(); };
    services.relay_url = [client = *account](std::string_view service) { return relay_url_for_provider(client, service); };
    services.managed_connection = [client = *account, open](ProviderKind kind, const ProviderKeys& keys,
                                                            const SessionOptions& options,
                                                            NodePreference node) -> VenueConnection {
        return managed_route_config(client, kind, keys, options, node, open);
    };
    return services;
}

VenueInstallOptions default_venue_install_options() {
    VenueInstallOptions options;
    options.catalog_source = venue::system_venue_catalog_source();
    options.spawn = [](std::string name, std::function<void()> body) {
        return spawn_named_thread(std::move(name), std::move(body));
    };
    options.create_controller = [] { return venue::VenueController::create(); };
    return options;
}

Result<VenueInstallation, std::string> venue_catalog_install(ui::MainWindow& window, VenueBindings bindings,
                                                             VenueInstallOptions options) {
    auto catalog = venue::VenueCatalogClient::start(std::move(options.catalog_source), std::move(options.spawn),
                                                    options.catalog_interval);
    if (!catalog) return fail(catalog.error());
    auto created = options.create_controller();
    if (!created) return fail(created.error());
    bindings.catalog = std::move(*catalog);
    bindings.controller = std::shared_ptr<venue::VenueController>(std::move(*created));
    bindings.view = std::make_shared<UiCell<VenueViewState>>();
    const bool managed = !*lock_personal_api(*bindings.personal_access);
    {
        auto view = bindings.view->borrow();
        auto settings = lock_settings(*bindings.settings);
        render_venue_view(window, *view, *settings, managed);
    }
    auto shared = std::make_shared<const VenueBindings>(std::move(bindings));
    register_venue_callbacks(window, shared);

    VenueInstallation installation;
    installation.catalog = shared->catalog;
    installation.controller = shared->controller;
    installation.view = shared->view;
    installation.archive = shared->archive;
    installation.timer = shared->loop->start_repeating(kVenueTickInterval, [weak = std::weak_ptr(shared)] {
        if (const auto held = weak.lock()) venue_view_tick(*held);
    });
    installation.bindings = std::move(shared);
    return installation;
}

}  // namespace orvane
